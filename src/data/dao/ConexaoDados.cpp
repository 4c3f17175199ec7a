/*
 * Gives the data layer its connections, all drawn from the TConexao factory or cloned from one the
 * caller holds. The Exige functions raise an exception where the others may return null.
 */
#include "data/dao/ConexaoDados.h"

#include "foundation/Conexao.h"
#include "platform/Excecao.h"
#include "platform/SqlConexao.h"

namespace tv {

TSQLConnection* ConexaoCompartilhada() { return TConexao::get().getConn(); }

std::unique_ptr<TSQLConnection> NovaConexaoServico(TRegistroFalha pRegistro) {
    return TConexao::get().CreateConnection(pRegistro);
}

std::unique_ptr<TSQLConnection> ExigeNovaConexaoServico(TRegistroFalha pRegistro) {
    std::unique_ptr<TSQLConnection> conexao = NovaConexaoServico(pRegistro);
    if (!conexao) throw Exception("Não foi possível abrir uma conexão com o banco de dados do serviço.");
    return conexao;
}

std::unique_ptr<TSQLConnection> ExigeConexaoPropria(TSQLConnection* pConexao) {
    // A given connection is cloned rather than handed back, so the caller owns the result and
    // pConexao stays with its owner.
    return pConexao ? pConexao->CloneConnection() : ExigeNovaConexaoServico();
}

TSQLConnection* ExigeConexao(TSQLConnection* pConexao, const std::string& pFrase) {
    if (!pConexao) throw Exception(pFrase + "\rMotivo: É necessário fornecer uma conexão com o banco de dados!");
    return pConexao;
}

}  // namespace tv
