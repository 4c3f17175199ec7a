#include "data/bo/FeriadoBO.h"

#include "platform/Excecao.h"

namespace tv {

TFeriadoBO::TFeriadoBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!vConexao)
        throw Exception(
            "Não foi possível criar FeriadoBO.\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
    vFeriadoDAO = std::make_unique<TFeriadoDAO>(vConexao);
}

bool TFeriadoBO::VerificaFeriado(TDateTime pData) { return vFeriadoDAO->retornaFeriado(pData) != nullptr; }

}  // namespace tv
