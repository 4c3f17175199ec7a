#include "data/dao/ConexaoDados.h"

#include "foundation/Conexao.h"
#include "platform/SqlConexao.h"

namespace tv {

TSQLConnection* ConexaoCompartilhada() { return TConexao::get().getConn(); }

std::unique_ptr<TSQLConnection> NovaConexaoServico() { return TConexao::get().CreateConnection(); }

}  // namespace tv
