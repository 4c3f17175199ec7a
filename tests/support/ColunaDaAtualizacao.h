#pragma once
// A column the start-time update alters, for the tests of an update that
// meets another session's lock on it: DESTINOS.DIRETORIOFTP as an older
// version made it (VARCHAR(100); the update gives it its domain,
// VARCHAR500), in a service database without its version mark, so that the
// start updates it; and an operator's session that altered the same column
// and has not committed.
#include <string>

#include "platform/SqlConexao.h"

namespace tv::teste {

// pBanco's database made so; pDono (another open connection to it) then
// holds the column's lock in a transaction it leaves open.
void RetemColunaDaAtualizacao(TSQLConnection& pBanco, TSQLConnection& pDono);
// The column's domain ("VARCHAR500" once the update altered it).
std::string DominioDaColunaDaAtualizacao(TSQLConnection& pBanco);

}  // namespace tv::teste
