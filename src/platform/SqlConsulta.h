#pragma once
// TSQLQuery: a statement with named parameters and the rows it returns:
//
//   TSQLQuery q(&conexao);
//   q.SetSQL("SELECT NOME FROM EMPRESA WHERE ID = :ID");
//   q.ParamByName("ID").AsInteger(7);
//   q.Open();
//   for (; !q.Eof(); q.Next()) use(q.FieldByName("NOME").AsString());
//
// Parameters. ":NAME" marks a parameter (see SqlTextoParametros.h for what is
// skipped); names are matched without regard to case, and a name used twice
// binds the same value at both places. ParamByName raises EDatabaseError for
// a name the text does not hold. The text is rewritten to positional
// parameters only when the caller has given at least one parameter a value
// (Clear() = NULL counts); then every parameter must have one, and the first
// without raises EDatabaseError naming it. When the caller has given none,
// the text runs exactly as written, so trigger bodies, procedures and
// EXECUTE BLOCK keep their own ":x" (TSQLConnection::ExecuteDirect does the
// same for statements that never take parameters). A statement can therefore
// not take values from the caller and also use ":x" variables of its own.
// SetSQL forgets every value; AddSQL appends a line and keeps them.
//
// Preparing. The statement is prepared on its first run and kept prepared
// while the text stays the same, so running it again with other values
// costs one round trip; a new text (SetSQL with another text, AddSQL), a
// new connection or the release of the query frees it. RowsAffected asks the
// server only when it is read.
//
// Rows. A select's rows are read from the server as the caller moves, one
// direction only, so that a large table never sits whole in memory. The
// query holds the current row and the next one (so Eof is known as soon as
// the last row is current); First is allowed only while on the first row,
// and there is no row count (copy the rows into a TClientDataSet when a
// caller needs either). Outside an
// explicit transaction the select's automatic transaction stays open until
// its rows are all read or the query is closed (see SqlConexao.h for the
// explicit transaction's end). BLOB values are read with their row. A row
// the server fails to produce (a division by zero in its expression) raises
// at the Open or Next that moves onto it, and the query is then closed.
//
// Not thread-safe: a query belongs to the thread that uses its connection.
// Field and parameter references stay valid until the query is closed / its
// text set. A query whose connection is destroyed is left without one.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ConjuntoDados.h"
#include "platform/SqlParametro.h"

namespace Firebird {
class ITransaction;
}  // namespace Firebird

namespace tv {

class TSQLConnection;
namespace fb {
class TComandoPreparado;
}  // namespace fb

class TSQLQuery : public TConjuntoDados {
public:
    explicit TSQLQuery(TSQLConnection* pConexao = nullptr);
    // Closes the query and frees its statement.
    ~TSQLQuery() override;

    TSQLConnection* SQLConnection() const { return vConexao; }
    // Closes the query and frees its statement.
    void SetSQLConnection(TSQLConnection* pConexao);

    const std::string& SQL() const { return vSQL; }
    // Closes the query and forgets every parameter value; the prepared
    // statement stays only when the text is the same.
    void SetSQL(std::string pTexto);
    // Closes the query and appends a line; values already given stay.
    void AddSQL(std::string_view pLinha);

    TParam& ParamByName(std::string_view pNome);
    TParam* FindParam(std::string_view pNome);
    // The distinct parameter names of the text, upper-case, in order of use.
    std::vector<std::string> ParamNames() const;

    // Runs a statement that returns rows (SELECT, or INSERT/UPDATE ...
    // RETURNING, EXECUTE PROCEDURE with outputs) and opens its row set at
    // the first row. A statement that returns no columns is refused before it
    // runs. Opening an open query closes it and runs the statement again.
    void Open();
    // Runs any statement. Rows it returns stay readable as fields, the query
    // then being open (a select's as with Open).
    void ExecSQL();
    // Closes the row set (a select's automatic transaction is committed) and
    // drops its fields; the statement stays prepared. Never raises.
    void Close();
    // The rows the last run changed (0 before any, and after the text
    // changed). EDatabaseError when the connection was lost before the
    // count was known.
    std::int64_t RowsAffected();

    // Only while on the first row: the rows cannot be read again.
    void First() override;
    void Next() override;

    // Rows and fields: see ConjuntoDados.h.

private:
    friend class TSQLConnection;
    struct TCursorAberto;

    void Executa(bool pExigeRegistros);
    void ReleParametros(bool pManterValores);
    // The statement text and its values as they go to the server.
    std::string TextoParaServidor(std::vector<const TParam*>& pValores);
    // The first row and the next one of a cursor just opened.
    void AbreLinhas();
    // Reads the row after the current one into vProxima; a failure is kept
    // for the Next that would move onto it (a lost attachment raises now).
    void LeAdiante();
    void GuardaErroAdiante() noexcept;
    // Reads the cursor's next row into pLinha; false at the end, the cursor
    // then being finished.
    bool LeLinha(TLinhaSql& pLinha);
    // Reads the cursor's remaining rows without keeping them.
    void DescartaLinhas();
    // Closes the cursor; its automatic transaction is committed.
    void FinalizaCursor();
    // After a failure: the cursor and an automatic transaction go (rolled
    // back), the query is closed.
    void AbandonaExecucao() noexcept;
    void TerminaAutomatica(bool pConfirma);
    // Frees the statement, asking first for a count the caller may still
    // read.
    void LiberaComando();
    void Desliga();

    // Told by the connection (see SqlConexao.h).
    void FechaPelaConexao() noexcept;
    void SoltaPelaConexao() noexcept;
    void TransacaoTerminando(Firebird::ITransaction* pTransacao) noexcept;
    void LiberaComandoOcioso();
    // For ExecuteDirect: runs the text and reads any rows through.
    void ExecutaDescartandoLinhas();

    TSQLConnection* vConexao = nullptr;
    std::string vSQL;
    std::vector<std::unique_ptr<TParam>> vParametros;
    std::unique_ptr<fb::TComandoPreparado> vComando;
    // The automatic transaction of the statement running or of the cursor
    // open; owned.
    Firebird::ITransaction* vAutomatica = nullptr;
    std::unique_ptr<TCursorAberto> vCursor;
    // The current row and the one after it.
    TLinhaSql vAtual, vProxima;
    bool vTemProxima = false;
    // The failure to read the row after the current one.
    std::exception_ptr vErroAdiante;
    bool vMovida = false;
    // The transaction the cursor read in ended before its rows did.
    bool vInterrompida = false;
    // The count of a statement already freed; or lost with the connection.
    std::optional<std::int64_t> vContagem;
    bool vContagemPerdida = false;
};

}  // namespace tv
