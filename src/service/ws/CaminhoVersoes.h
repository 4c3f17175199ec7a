#pragma once
// The folder of new versions that an ERP database publishes in its table
// VERSOESCAB (columns CAMINHOVERSOES and CAMINHOVALIDO). The service's own
// database has no such table, so there the answer is empty.
#include <string>

#include "platform/SqlConexao.h"

namespace tv::ws {

// The first row's CAMINHOVERSOES with a trailing "/" when its CAMINHOVALIDO
// is 1; "" when the table or one of the two columns is missing, the table is
// empty or the path is not valid. Raises the SQL layer's errors.
std::string LeCaminhoVersoes(TSQLConnection& pConexao);

}  // namespace tv::ws
