#pragma once
// The factory of Firebird connections.
//
// It finds the login of the service database (for the backup module: the
// registry key named after the module, values CaminhoBD and the scrambled
// UsuarioBD / SenhaBD; other modules: their INI files in the application
// folder or the alternative registry key), keeps one shared connection for the start-up path, hands
// out new connections that the caller owns, runs transactions on a
// connection, and opens any other Firebird database (the plans' ERP
// databases) from a path and a login.
//
// Logins. A login is carried as one TParametrosConexao (path, user,
// password), always in clear: the scrambled registry and INI values are
// decoded where the login is read, and nothing scrambled goes further. An
// empty user or password takes the default login of the settings
// (UsuarioPadraoBD, SenhaPadraoBD, foundation/Definicoes.h), read from the
// store by the operation that needs it, so a changed default is seen by the
// next one; a missing default is an error naming the setting (there is no
// built-in login). Loading the parameters reads the store once: the module's
// key and the defaults come from one settings snapshot.
//
// Connections (MontaConexao): dialect 3 when the running module's code is
// "BKP", else 1; WIN1252 text and waiting on locks (TSQLConnection) unless
// the login given says WaitOnLocks false (a write into another program's
// database that must not wait on that program's locks); every path goes
// through the local server (SqlCaminho.h); an open waits at most
// TempoLimiteConexaoBD seconds (a setting, 30 when absent, read with the
// login's snapshot, or by the open itself for a login given in full) for the
// server to answer, and a server that never answers fails as a time-out. A
// failed open is logged and raised as "Ocorreu um erro ao ao tentar
// comunicar com o banco de dados.\r\nMotivo: " + Firebird's text; no password
// ever reaches a message or the log. A caller that opens again at every
// tick has that line said once per spell (TRegistroFalha::PorSurto).
//
// Ownership and threads. get() creates the program's factory on first use
// (once, also when threads ask at the same moment) and never releases it, so
// threads still working while the process ends never find it gone; its
// shared connection is then dropped with the process. A factory made
// directly (tests, tools) closes its shared connection when released. One
// lock guards the parameters, the registry fields and the creation of the
// shared connection; a connection for a caller is opened outside it. Any
// thread may call CreateConnection; the shared connection (getConn) belongs
// to the service thread's start-up path and to data-access objects made
// without a connection, never to two threads at once (Interrompe aside,
// SqlConexao.h: the service's stop calls it from its own thread during the
// start-time update).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/DateTime.h"
#include "platform/Objeto.h"
#include "platform/SqlConexao.h"

namespace tv {

class TDefinicoes;

// How a failed open's line ("Ocorreu um erro ao ao tentar comunicar com o
// banco de dados.\r\nMotivo: ...") is said.
enum class TRegistroFalha {
    Sempre,  // logged at Erro at every failure
    Nunca,   // raised without the line, for a caller that logs it itself
    // For an open that a tick makes again at every pass: through the
    // process's record of repeated failures (FalhasRepetidas.h), one spell
    // per database, so that an outage is said when it starts and once an
    // hour while it lasts, and the next open of this kind that succeeds
    // says at Info that the database answers again.
    PorSurto,
};

class TConexao : public TObject {
public:
    // The program's factory, created on the first call and never released.
    static TConexao& get();
    static TConexao& getInstance();

    // A factory of its own (tests, tools); it reads nothing until asked.
    TConexao();
    // Closes the shared connection (rolling back an open transaction).
    ~TConexao() override;
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // The shared connection, open; nullptr when no database path is known
    // (the next call looks for the parameters again). An existing one is
    // asked whether its attachment still stands (one round trip) and is
    // opened again when it is closed or its attachment is gone (a server
    // restart, a killed attachment; logged at Alerta); a transaction that was
    // in progress on it stays lost until ended (SqlConexao.h). A failure to
    // load the parameters or to open raises; the shared connection then stays
    // absent or closed. Owned by the factory: valid until DefineParametrosPadrao
    // or the factory's release.
    TSQLConnection* getConn();
    // The shared connection on a new attachment: the one it held is ended
    // first (a transaction in progress on it rolled back). The server keeps
    // some metadata per attachment and does not refresh it for another
    // attachment's change (its database and DDL triggers: a trigger dropped
    // elsewhere still fires here), so work that must meet the database as it
    // stands now, after someone mended it, takes the connection from here.
    // Otherwise as getConn.
    TSQLConnection* getConnNova();

    // A new open connection to the service database, owned by the caller;
    // nullptr when no database path is known. The parameters are loaded
    // when path, user or password is still empty, and kept afterwards.
    // A failed open is said as pRegistro says.
    std::unique_ptr<TSQLConnection> CreateConnection(TRegistroFalha pRegistro = TRegistroFalha::Sempre);
    // A new open connection to the database of the login (in clear:
    // Database, User_Name, Password, and WaitOnLocks; the dialect and the
    // rest follow the configuration above); an empty user or password takes
    // the default, and a missing default is logged and raised as an open
    // failure, naming the setting. nullptr for an empty path, with nothing
    // logged.
    // A failure is said as pRegistro says (TRegistroFalha::Nunca for a
    // caller that logs it itself: a failure that comes back at every tick is
    // said once there, FalhasRepetidas.h).
    std::unique_ptr<TSQLConnection> CreateConnection(const TParametrosConexao& pLogin,
                                                     TRegistroFalha pRegistro = TRegistroFalha::Sempre);
    // The same for a login given as three texts.
    std::unique_ptr<TSQLConnection> CreateConnection(const std::string& pCaminhoBD, const std::string& pUsuarioBD,
                                                     const std::string& pSenhaBD);

    // Transactions on pConexao, or on the shared connection for nullptr.
    // Always True; failures raise "Não foi possível iniciar a transação. \r\n"
    // (confirmar, cancelar) + the driver's message. iniciaTransacao answers
    // True at once when a transaction is active; confirmaTransacao and
    // cancelaTransacao when none is (also when there is no shared
    // connection). iniciaTransacao without any connection raises.
    bool iniciaTransacao(TSQLConnection* pConexao = nullptr);
    bool confirmaTransacao(TSQLConnection* pConexao = nullptr);
    bool cancelaTransacao(TSQLConnection* pConexao = nullptr);

    // Reads CaminhoBD, UsuarioBD and SenhaBD (decoded) of the product key's
    // subkey pKeyName into the registry fields, from one read of the store;
    // absent user or password take the defaults. True when the three are
    // non-empty. False, with the fields kept, when the key or CaminhoBD is
    // absent; errors (the store, a missing default, a value of another type)
    // are logged and give False.
    bool VerificaParametrosConexaoRegistroWindows(const std::string& pKeyName);
    // Writes CaminhoBD, and UsuarioBD / SenhaBD scrambled when not empty (an
    // empty one keeps the stored value). True when written; registry errors
    // are logged and give False.
    bool AtualizaOuInsereParametrosConexaoRegistroWindows(const std::string& pKeyName, const std::string& pCaminhoBD,
                                                          const std::string& pUsuarioBD, const std::string& pSenhaBD);

    // The server's date (today's local date when no row comes back or there
    // is no shared connection).
    TDateTime DataServidor();
    // The server's time as "HH:NN:SS" (the local time when no row comes
    // back or there is no shared connection).
    std::string HoraServidor();
    // The rows of the attachments of the service database grouped by
    // client address (0 without a shared connection). Firebird 3 writes the
    // client's port into the address, so each network attachment counts
    // once, and the server's own attachments (no address) once together.
    int32_t QuantidadeUsuariosConectados();

    // Makes the given login the current parameters and reopens the shared
    // connection with it; an open failure is logged and raised as in
    // CreateConnection. True otherwise.
    bool DefineParametrosConexaoTemp(const std::string& pCaminhoBD, const std::string& pUsuarioBD,
                                     const std::string& pSenhaBD);
    // Drops the shared connection and opens it again from the parameters
    // found anew (getConn); True.
    bool DefineParametrosPadrao();

    // The login with an empty user or password replaced by the default, and
    // without a connect time-out given the setting's, of a settings snapshot
    // (read only when one of them is missing); a missing default or a bad
    // time-out is logged and raised as an open failure. The Firebird tools
    // take the same login as a connection.
    // The failure is said as pRegistro says, as in CreateConnection.
    TParametrosConexao ComLoginPadrao(TParametrosConexao pLogin, TRegistroFalha pRegistro = TRegistroFalha::Sempre);

    // The path last read from the registry.
    std::string CaminhoBDRegistroWindows();
    // The current path, loading the parameters first when path, user or
    // password is empty.
    std::string CaminhoBD();

private:
    // REQUIRES: vTrava held.
    void CarregaParametros();
    void CarregaParametrosOutrosModulos(const std::string& pPasta);
    // The registry key's login into vParametrosRegistro, from pDefinicoes or,
    // without one, from a snapshot of its own; errors are logged and give
    // False.
    bool VerificaRegistro(const std::string& pKeyName, const TDefinicoes* pDefinicoes = nullptr);

    // The connection of the configuration for a complete login, not opened.
    static std::unique_ptr<TSQLConnection> MontaConexao(TParametrosConexao pLogin);
    // Opens; a failure is said as pRegistro says and raised with the fixed
    // phrase.
    void AbreConexao(TSQLConnection& pConexao, TRegistroFalha pRegistro = TRegistroFalha::Sempre);
    // The line of a failed open of pBanco, said as pRegistro says.
    void RegistraFalha(const std::string& pBanco, TRegistroFalha pRegistro, const std::string& pMensagem);
    // The shared connection when one exists, without creating it.
    TSQLConnection* ConexaoExistente();
    // Commits (pConfirma) or rolls back the transaction of pConexao, or of
    // the shared connection for nullptr, when one is active.
    bool TerminaTransacao(TSQLConnection* pConexao, bool pConfirma);

    std::mutex vTrava;
    std::unique_ptr<TSQLConnection> vConexao;  // guarded by vTrava (creation, release)
    TParametrosConexao vParametros;            // guarded by vTrava: the current login
    TParametrosConexao vParametrosRegistro;    // guarded by vTrava: the login last read from the registry
};

}  // namespace tv
