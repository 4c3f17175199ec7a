#pragma once
// The connections the data layer opens by itself, from the connection
// factory: the shared one for a DAO made without a connection, and new ones
// for the operations that work on a connection of their own (client-dataset
// loads, the lazy plan of a run, the session's rebuild of unfinished runs).
#include <memory>

namespace tv {

class TSQLConnection;

// The factory's shared connection; null when no database is registered.
TSQLConnection* ConexaoCompartilhada();
// A new open connection to the service database, owned by the caller; null
// when no database is registered.
std::unique_ptr<TSQLConnection> NovaConexaoServico();

}  // namespace tv
