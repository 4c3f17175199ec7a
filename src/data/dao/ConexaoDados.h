#pragma once
// The connections the data layer opens by itself, from the connection
// factory: the shared one for a DAO made without a connection, and new ones
// for the operations that work on a connection of their own (client-dataset
// loads, the lazy plan of a run, the session's rebuild of unfinished runs);
// and the business objects' rule for the connection they are given.
#include <memory>
#include <string>

#include "foundation/Conexao.h"

namespace tv {

// The factory's shared connection; null when no database is registered.
TSQLConnection* ConexaoCompartilhada();
// A new open connection to the service database, owned by the caller; null
// when no database is registered. A failed open is said as pRegistro says
// (TRegistroFalha::PorSurto for the ticks, which open one at every pass).
std::unique_ptr<TSQLConnection> NovaConexaoServico(TRegistroFalha pRegistro = TRegistroFalha::Sempre);
// The same for an operation that cannot go on without one: raises Exception
// "Não foi possível abrir uma conexão com o banco de dados do serviço." when
// no database is registered (a failure to open raises as the factory does).
std::unique_ptr<TSQLConnection> ExigeNovaConexaoServico(TRegistroFalha pRegistro = TRegistroFalha::Sempre);
// A connection of the caller's own for work that goes on from pConexao: a
// new one with its parameters, open when pConexao is; for none,
// ExigeNovaConexaoServico(). Failures to open raise; a caller whose
// attachment may be gone makes sure pConexao answers first.
std::unique_ptr<TSQLConnection> ExigeConexaoPropria(TSQLConnection* pConexao);
// pConexao; for none raises Exception pFrase + "\rMotivo: É necessário
// fornecer uma conexão com o banco de dados!" (a business object is never
// made on the shared connection).
TSQLConnection* ExigeConexao(TSQLConnection* pConexao, const std::string& pFrase);

}  // namespace tv
