/*
 * Answers whether a day is a holiday by asking the DAO for that day's row and testing for null.
 */
#include "data/bo/FeriadoBO.h"

#include "data/dao/ConexaoDados.h"

namespace tv {

TFeriadoBO::TFeriadoBO(TSQLConnection* pConexao)
    : vFeriadoDAO(std::make_unique<TFeriadoDAO>(ExigeConexao(pConexao, "Não foi possível criar FeriadoBO."))) {}

bool TFeriadoBO::VerificaFeriado(TDateTime pData) { return vFeriadoDAO->retornaFeriado(pData) != nullptr; }

}  // namespace tv
