#pragma once
// Runs one statement on a connection and brings back everything it returns:
// the description of its columns, all of its rows (read into memory, BLOBs
// included, before the automatic transaction ends) and the number of rows
// it changed. Used by TSQLQuery and TSQLConnection::ExecuteDirect.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SqlValor.h"

namespace tv {

class TSQLConnection;
class TParam;

struct TResultadoSql {
    std::vector<TDefinicaoCampo> Campos;
    std::vector<TLinhaSql> Linhas;
    std::int64_t LinhasAfetadas = 0;
};

// pTexto: the statement in UTF-8, with "?" where pParametros' values go, in
// order. pExigeRegistros: refuse (before running it) a statement that
// returns no columns.
TResultadoSql ExecutaComando(TSQLConnection& pConexao, std::string_view pTexto,
                             const std::vector<const TParam*>& pParametros, bool pExigeRegistros);

}  // namespace tv
