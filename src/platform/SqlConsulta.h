#pragma once
// A statement with named parameters and the rows it returns, in the shape of
// the original data-access layer's TSQLQuery:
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
// Rows. Open and ExecSQL run the statement at once and read every row it
// returns into memory (BLOBs included) before returning, so an automatic
// transaction is already committed when they return, and no cursor stays
// open on the server. Meant for the small result sets of this system's
// tables; don't select large tables whole through it.
//
// Not thread-safe: a query belongs to the thread that uses its connection.
// REQUIRES: the connection outlives every Open/ExecSQL on it. Field and
// parameter references stay valid until the query is closed / its text set.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LinhasEmMemoria.h"
#include "platform/SqlParametro.h"

namespace tv {

class TSQLConnection;

class TSQLQuery : public TLinhasEmMemoria {
public:
    explicit TSQLQuery(TSQLConnection* pConexao = nullptr)
        : TLinhasEmMemoria("a consulta não está aberta"), vConexao(pConexao) {}

    TSQLConnection* SQLConnection() const { return vConexao; }
    // Closes the query.
    void SetSQLConnection(TSQLConnection* pConexao);

    const std::string& SQL() const { return vSQL; }
    // Closes the query and forgets every parameter value.
    void SetSQL(std::string pTexto);
    // Closes the query and appends a line; values already given stay.
    void AddSQL(std::string_view pLinha);

    TParam& ParamByName(std::string_view pNome);
    TParam* FindParam(std::string_view pNome);
    // The distinct parameter names of the text, upper-case, in order of use.
    std::vector<std::string> ParamNames() const;

    // Runs a statement that returns rows (SELECT, or INSERT/UPDATE ...
    // RETURNING, EXECUTE PROCEDURE with outputs) and opens its row set.
    // A statement that returns no columns is refused before it runs. Opening
    // an open query runs the statement again.
    void Open();
    // Runs any statement and returns the rows it changed. Rows it returns
    // (RETURNING) stay readable as fields, the query then being open.
    std::int64_t ExecSQL();
    // Closes the row set and drops its fields.
    void Close();
    std::int64_t RowsAffected() const { return vLinhasAfetadas; }

    // Rows and fields: see LinhasEmMemoria.h.

private:
    void Executa(bool pExigeRegistros);
    void ReleParametros(bool pManterValores);

    TSQLConnection* vConexao;
    std::string vSQL;
    std::vector<std::unique_ptr<TParam>> vParametros;
    std::int64_t vLinhasAfetadas = 0;
};

}  // namespace tv
