#pragma once
// TSQLConnection: a connection to one Firebird database through the local
// server.
//
// Login and options come from Params(); text is exchanged in WIN1252 (see
// TextoWin1252.h). The path always goes through a server (CaminhoPeloServidor,
// and the client is told to use no other provider), never the embedded engine.
// Opening waits at most Params().ConnectTimeout seconds for the server to
// answer; a server that takes the socket and never answers is reported as a
// time-out, not as a rejected connection.
//
// Transactions: one explicit transaction at a time (StartTransaction /
// Commit / Rollback), read committed with record versions unless asked for a
// snapshot, waiting on locks unless WaitOnLocks is false, and then for at
// most LockTimeout seconds when it is set (Firebird fails the statement
// with its text naming the conflict; without it a wait on another
// transaction's lock has no end). A statement run
// while none is active runs in an automatic transaction of its own with the
// read-committed options, committed when the statement is done: right after
// it, or, for a select, when its rows have all been read or its query is
// closed; a failed statement rolls it back. A select's automatic transaction
// is a snapshot instead: under read committed, Firebird 3 may drop the BLOB
// of a row the select just fetched as soon as another connection commits a
// newer version of that row ("BLOB not found"); a snapshot keeps what it
// sees until it ends. A select in the explicit
// transaction ends with it: Commit and Rollback close the cursors of the
// queries reading in it (their current row stays readable; moving on
// raises).
//
// Lost attachment: when a call fails because the attachment is gone
// (ESQLError::LigacaoPerdida: the server restarted, the attachment was
// killed, the network broke), the connection lets the attachment go and
// counts as closed: Connected() turns false, its queries are closed, the call
// raises, and Open() attaches anew. An explicit transaction that was active
// is lost with it, the server having undone its work: InTransaction() stays
// true and every statement raises, also after Open(), until the caller ends
// it: Commit raises and ends it (nothing was committed), Rollback ends it
// quietly.
// Nothing is ever redone behind the caller's back.
//
// Prepared statements: each query keeps its statement prepared while its
// text stays the same. A data-definition statement first frees the prepared
// statements of the connection's idle queries, which Firebird would
// otherwise count as users of the objects it changes.
//
// Interruption: Interrompe, the one member another thread may call while
// the owner uses the connection, cancels what the server is doing for it (a
// wait on a lock included: the statement fails with Firebird's "operation
// was cancelled") and makes the connection refuse every later statement,
// transaction start and commit until it is closed; Rollback and Close work
// as usual. So a thread blocked in a statement is freed at once, and the
// work it was doing ends without starting anything else.
//
// Thread-safety: a connection and the queries that use it belong to one
// thread at a time (Interrompe aside). Different connections may be used by
// different threads at once (the client library's set-up is process-wide and
// thread-safe).
// Errors: ESQLError with Firebird's text, EDatabaseError for misuse. The
// password never appears in a message.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Objeto.h"
#include "platform/SqlErro.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace tv {

class TSQLQuery;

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
    // Seconds a statement waits for another transaction's lock before it
    // fails; 0 waits without bound. Read by each transaction as it starts.
    int LockTimeout = 0;
    // Seconds an open waits for the server's answer; 0 leaves the client's
    // own limit (180 s).
    int ConnectTimeout = 0;
};

// Isolation of an explicit transaction: read committed (each statement sees
// what was committed before it ran) or a snapshot (every statement sees the
// database as it was when the transaction started).
enum class TTransIsolationLevel { xilREADCOMMITTED, xilREPEATABLEREAD };

class TSQLConnection : public TObject {
public:
    TSQLConnection() = default;
    explicit TSQLConnection(TParametrosConexao pParametros) : vParametros(std::move(pParametros)) {}
    // Closes (an active explicit transaction is rolled back). Queries still
    // on it are left without a connection.
    ~TSQLConnection() override;
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    // Changes take effect at the next Open (WaitOnLocks and LockTimeout at
    // the next transaction).
    TParametrosConexao& Params() { return vParametros; }
    const TParametrosConexao& Params() const { return vParametros; }

    // Attaches; does nothing when already connected. Raises ESQLError (a wrong
    // login, a missing file, a server that did not answer in time) or
    // EDatabaseError (no path given).
    void Open();
    // Closes its queries, rolls back an active explicit transaction and
    // detaches. Never raises: a connection that is already broken is simply
    // let go.
    void Close();
    bool Connected() const { return vAnexo != nullptr; }
    // Asks the server whether the attachment is still there (one round trip).
    // False when it is gone, the connection then counting as closed (see
    // above); true when it answered; false when not connected. Other
    // failures raise.
    bool VerificaLigacao();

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
    // pSomenteLeitura: the transaction refuses to change anything.
    void StartTransaction(TTransIsolationLevel pIsolamento = TTransIsolationLevel::xilREADCOMMITTED,
                          bool pSomenteLeitura = false);
    // EDatabaseError when none is active. A commit that fails leaves the
    // transaction active (roll it back); a rollback that fails ends it anyway.
    void Commit();
    void Rollback();
    bool InTransaction() const { return vTransacao != nullptr || vPerda.has_value(); }

    // Runs one statement exactly as written (no parameters; ":x" in trigger
    // bodies, procedures and EXECUTE BLOCK stays as it is) and returns the
    // number of rows it changed. Rows it returns are discarded.
    std::int64_t ExecuteDirect(const std::string& pSQL);

    // The dialect the connection was opened with.
    int DialetoAberto() const { return vDialeto; }

    // The interruption above. Thread-safe; never raises; short (it sends
    // the cancel and does not wait for it), so a stop signal's own thread
    // may call it. Does nothing on the server when not attached, but the
    // connection refuses all the same until closed.
    void Interrompe();
    bool Interrompida() const { return vInterrompida.load(); }

private:
    friend class TSQLQuery;

    void Anexa(bool pCriar, int pTamanhoPagina);
    void ExigeConectada() const;
    Firebird::ITransaction* NovaTransacao(TTransIsolationLevel pIsolamento, bool pSomenteLeitura);

    // ---- For the queries of this layer -----------------------------------
    // The attachment for a statement: EDatabaseError when closed; the error
    // of the lost transaction while one is to be ended.
    Firebird::IAttachment* AnexoParaComando();
    // The explicit transaction, or null.
    Firebird::ITransaction* TransacaoExplicita() const { return vTransacao; }
    // An automatic transaction (read committed, or a snapshot when
    // pInstantanea), owned by the caller until it ends it with
    // TerminaAutomatica.
    Firebird::ITransaction* NovaTransacaoAutomatica(bool pInstantanea);
    // Commits (pConfirma) or rolls back an automatic transaction; a rollback
    // never raises. The interface is gone afterwards.
    void TerminaAutomatica(Firebird::ITransaction* pTransacao, bool pConfirma);
    // Runs pAcao; a failure that means the attachment is gone makes the
    // connection let it go (see above) before it is raised.
    template <class F>
    auto Protegido(F&& pAcao) -> decltype(pAcao());
    // Lets the attachment go after it was lost and raises: the error of the
    // lost transaction when one was active, else the caught one.
    // REQUIRES: called while handling pErro.
    [[noreturn]] void Perde(const ESQLError& pErro);
    // Lets the attachment, its transaction and its queries' statements go
    // without calling the server.
    void SoltaAnexo();
    // Sets the attachment (null: none) under vTravaAnexo, so that
    // Interrompe never cancels on an attachment being released; answers
    // the one it held.
    Firebird::IAttachment* TrocaAnexo(Firebird::IAttachment* pAnexo);
    // ESQLError when interrupted.
    void ExigeNaoInterrompida() const;
    // Closes the client's side of the network connection at once, so that
    // letting go of a transaction or a BLOB does not wait for a server that
    // dropped the attachment and no longer answers.
    void AbortaLigacao();
    // Before a data-definition statement: frees the prepared statements of
    // every query but pExceto that has no cursor open.
    void LiberaComandosOciosos(const TSQLQuery* pExceto);
    void Registra(TSQLQuery* pConsulta);
    void Desregistra(TSQLQuery* pConsulta);

    TParametrosConexao vParametros;
    // Written by the owner under vTravaAnexo, read by Interrompe under it;
    // the owner reads it without.
    Firebird::IAttachment* vAnexo = nullptr;
    std::mutex vTravaAnexo;
    // Set by Interrompe, cleared by Close.
    std::atomic<bool> vInterrompida{false};
    Firebird::ITransaction* vTransacao = nullptr;
    // The failure that took the attachment while an explicit transaction was
    // active; set until the caller ends that transaction.
    std::optional<ESQLError> vPerda;
    int vDialeto = 3;
    // The queries whose connection this is (not owned), told when the
    // connection closes, loses its attachment, ends its explicit transaction
    // or runs a data-definition statement.
    std::vector<TSQLQuery*> vConsultas;
};

template <class F>
auto TSQLConnection::Protegido(F&& pAcao) -> decltype(pAcao()) {
    try {
        return pAcao();
    } catch (const ESQLError& e) {
        if (e.LigacaoPerdida()) Perde(e);
        throw;
    }
}

}  // namespace tv
