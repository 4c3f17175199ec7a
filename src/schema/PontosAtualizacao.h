#pragma once
// Named points of a schema update where a test can step in: after every
// commit of the updater, and where the database sits between two commits
// that belong together (a table's triggers switched off around a data change,
// an old table's rows moved into the current one, an old table dropped before
// its generator). The updater's tests install a function in a helper process
// that stops at one of them and is killed there, and then show that the next
// start repairs what the killed one left. With no function installed a point
// does nothing.
//
// Install the function before an update starts, never during one; the points
// are passed on the updater's own thread.
#include <functional>
#include <string>

namespace tv {

// The names of the points (pPonto) and what pObjeto names at each.
namespace PontosAtualizacao {
// After each commit of the updater's transaction; no object.
inline constexpr const char* TransacaoConfirmada = "transacao-confirmada";
// After a schema or data change committed on its own; the statement.
inline constexpr const char* ComandoConfirmado = "comando-confirmado";
// A table's active triggers were switched off (committed); the table.
inline constexpr const char* TriggersDesligados = "triggers-desligados";
// An old execution table's rows were moved and the old table emptied
// (committed); the old table.
inline constexpr const char* LinhasMovidas = "linhas-movidas";
// An old execution table was dropped (committed); the old table.
inline constexpr const char* TabelaAntigaExcluida = "tabela-antiga-excluida";
}  // namespace PontosAtualizacao

using TGanchoAtualizacao = std::function<void(const std::string& pPonto, const std::string& pObjeto)>;

// Installs the function (an empty one removes it).
void DefineGanchoAtualizacao(TGanchoAtualizacao pGancho);

// Calls the installed function, if any.
void PassaPeloPonto(const std::string& pPonto, const std::string& pObjeto = "");

}  // namespace tv
