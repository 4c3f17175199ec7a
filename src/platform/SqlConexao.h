#pragma once
// A connection to one Firebird database through the local server, in the
// shape of the original data-access layer's TSQLConnection.
//
// Login and options come from Params(); text is exchanged in WIN1252 (see
// TextoWin1252.h). The path always goes through a server (CaminhoPeloServidor,
// and the client is told to use no other provider), never the embedded engine.
//
// Transactions: one explicit transaction at a time (StartTransaction /
// Commit / Rollback), read committed, record version, waiting on locks unless
// WaitOnLocks is false. A statement run while none is active runs in an
// automatic transaction of its own, with the same options, committed right
// after the statement (for a select, after every row has been fetched) and
// rolled back when the statement fails.
//
// Thread-safety: a connection and the queries that use it belong to one
// thread at a time. Different connections may be used by different threads
// at once (the client library's set-up is process-wide and thread-safe).
// A connection the server dropped stays Connected() until Close; its
// statements raise ESQLError meanwhile.
// Errors: ESQLError with Firebird's text, EDatabaseError for misuse. The
// password never appears in a message.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Objeto.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace tv {

// Sets up the Firebird client for the process. Every connection does this on
// first use; a program calls it at start, before its threads, because the
// set-up switches LC_CTYPE from "C" to "C.UTF-8" when the program left it at
// "C" (the client reads database file names in that character set, and this
// system's paths are UTF-8). Thread-safe; later calls do nothing.
void InicializaClienteFirebird();

struct TParametrosConexao {
    // As the user gives it: "/path/db.fdb", "host:/path", an alias...
    std::string Database;
    std::string User_Name;
    std::string Password;
    int SQLDialect = 3;
    bool WaitOnLocks = true;
};

class TSQLConnection : public TObject {
public:
    TSQLConnection() = default;
    explicit TSQLConnection(TParametrosConexao pParametros) : vParametros(std::move(pParametros)) {}
    // Closes (an active explicit transaction is rolled back).
    ~TSQLConnection() override;
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    // Changes take effect at the next Open.
    TParametrosConexao& Params() { return vParametros; }
    const TParametrosConexao& Params() const { return vParametros; }

    // Attaches; does nothing when already connected. Raises ESQLError (a wrong
    // login, a missing file) or EDatabaseError (no path given).
    void Open();
    // Rolls back an active explicit transaction and detaches. Never raises:
    // a connection that is already broken is simply let go.
    void Close();
    bool Connected() const { return vAnexo != nullptr; }

    // A new connection with the same parameters; open when this one is.
    std::unique_ptr<TSQLConnection> CloneConnection() const;

    // Creates the database Params().Database through the server, with the
    // given page size, default character set WIN1252 and dialect
    // Params().SQLDialect, and leaves this connection attached to it.
    // REQUIRES: not connected.
    void CreateDatabase(int pTamanhoPagina = 8192);
    // Drops the attached database (after rolling back an active explicit
    // transaction) and leaves this connection closed. Fails while other
    // connections are attached to it.
    void DropDatabase();

    // EDatabaseError when not connected, or when one is already active.
    void StartTransaction();
    // EDatabaseError when none is active. A commit that fails leaves the
    // transaction active (roll it back); a rollback that fails ends it anyway.
    void Commit();
    void Rollback();
    bool InTransaction() const { return vTransacao != nullptr; }

    // Runs one statement exactly as written (no parameters; ":x" in trigger
    // bodies, procedures and EXECUTE BLOCK stays as it is) and returns the
    // number of rows it changed. Rows it returns are discarded.
    std::int64_t ExecuteDirect(const std::string& pSQL);

    // For the statement runner of this layer: runs pAcao in the explicit
    // transaction, or in an automatic one as described above.
    void ExecutaEmTransacao(const std::function<void(Firebird::IAttachment*, Firebird::ITransaction*)>& pAcao);
    // The dialect the connection was opened with.
    int DialetoAberto() const { return vDialeto; }

private:
    void Anexa(bool pCriar, int pTamanhoPagina);
    void ExigeConectada() const;
    Firebird::ITransaction* IniciaTransacao();

    TParametrosConexao vParametros;
    Firebird::IAttachment* vAnexo = nullptr;
    Firebird::ITransaction* vTransacao = nullptr;
    int vDialeto = 3;
};

}  // namespace tv
