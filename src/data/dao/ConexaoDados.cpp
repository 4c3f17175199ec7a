#include "data/dao/ConexaoDados.h"

#include "foundation/Conexao.h"
#include "platform/Excecao.h"
#include "platform/SqlConexao.h"

namespace tv {

TSQLConnection* ConexaoCompartilhada() { return TConexao::get().getConn(); }

std::unique_ptr<TSQLConnection> NovaConexaoServico() { return TConexao::get().CreateConnection(); }

TSQLConnection* ExigeConexao(TSQLConnection* pConexao, const std::string& pFrase) {
    if (!pConexao) throw Exception(pFrase + "\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
    return pConexao;
}

}  // namespace tv
