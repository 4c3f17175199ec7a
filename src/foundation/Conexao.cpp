/*
 * Turns stored settings into open Firebird connections. A login is read from the registry or INI
 * files into vParametros, ComLoginPadrao fills what is still empty, MontaConexao sets the dialect
 * and AbreConexao opens the result. getConn keeps one such connection for sharing, while the
 * CreateConnection overloads give the caller a new one; transactions and server queries fall back
 * on the shared one. vTrava is not recursive: methods that lock it may call the private loading
 * steps and the CreateConnection overload that takes a login, which do not lock, but not one
 * another while holding it.
 */
#include "foundation/Conexao.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/Enum.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/Funcoes.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "foundation/WindowsRegistry.h"
#include "platform/Excecao.h"
#include "platform/IniArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

// Shared by ComLoginPadrao and AbreConexao, so a missing default login reads to the caller like
// any other failed open.
constexpr const char* FalhaComunicacao = "Ocorreu um erro ao ao tentar comunicar com o banco de dados.\r\nMotivo: ";

// The spell of failed opens of one database (TRegistroFalha::PorSurto).
std::string CausaComunicacao(const std::string& pBanco) { return "comunicação com o banco de dados " + pBanco; }

// The error_code overload answers false instead of throwing, so a path that cannot be examined
// counts as an absent file and the search goes on to the next source. A folder of that name does
// not count either.
bool ArquivoExiste(const std::string& pCaminho) {
    std::error_code erro;
    return std::filesystem::is_regular_file(pCaminho, erro);
}

// Characters, as the scrambler counts them (not UTF-8 bytes).
int32_t Caracteres(const std::string& pTexto) { return static_cast<int32_t>(Utf8ParaUtf16(pTexto).size()); }

// The first line of a text file, read as the INI files are (UTF-8, else
// WIN1252; a byte-order mark skipped).
std::string PrimeiraLinha(const std::string& pArquivo) {
    // Binary mode keeps the bytes as stored, so the mark and the carriage return are removed by
    // hand below. An empty file gives an empty line, hence an empty path, which CreateConnection
    // answers with nullptr.
    std::ifstream arquivo(pArquivo, std::ios::binary);
    if (!arquivo) throw EInOutError("Não foi possível ler o arquivo \"" + pArquivo + "\".");
    std::string linha;
    std::getline(arquivo, linha);
    if (linha.rfind("\xEF\xBB\xBF", 0) == 0) linha.erase(0, 3);
    // getline drops the line feed but leaves the carriage return of a CRLF file, which would
    // otherwise become the last character of the path.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    return Utf8Valido(linha) ? linha : Win1252ParaUtf8(linha);
}

// Parameters once loaded are kept while path, user and password are all set.
bool LoginCompleto(const TParametrosConexao& pLogin) {
    // The time-out is not part of the test, since ComLoginPadrao can supply it at the open. While
    // one of the three texts is empty, CreateConnection without a login and CaminhoBD load the
    // parameters again at each call.
    return !pLogin.Database.empty() && !pLogin.User_Name.empty() && !pLogin.Password.empty();
}

// Decides two things that belong together: the login comes from the registry key named after the
// module, and connections use dialect 3.
bool ModuloBackup() { return RetornaCodigoModulo(static_cast<TModuloSistema>(ModuloSistema)) == "BKP"; }

// The seconds an open waits for the server, from a settings snapshot.
int TempoLimiteConexao(const TDefinicoes& pDefinicoes) {
    // Zero and negative values raise here instead of reaching the driver: 30 is returned as it is,
    // 0 ends in the exception. ComLoginPadrao relies on this, because it reads a time-out of 0 or
    // less as not given.
    const int32_t segundos = pDefinicoes.Inteiro(definicao::TempoLimiteConexaoBD);
    if (segundos <= 0)
        throw Exception(std::string("A definição \"") + definicao::TempoLimiteConexaoBD.Nome + "\" em \"" +
                        CaminhoChaveDefinicoes + "\" não é um número positivo de segundos.");
    return segundos;
}

}  // namespace

TConexao& TConexao::get() {
    // Never released: threads still running at the end of the process may
    // hold connections it handed out or ask it for more.
    static TConexao* const fabrica = new TConexao;
    return *fabrica;
}

TConexao& TConexao::getInstance() { return get(); }

TConexao::TConexao() = default;

TConexao::~TConexao() {
    // The guard is destroyed at the end of this body, before the members are, so vTrava is already
    // unlocked when its own destructor runs.
    std::lock_guard<std::mutex> guarda(vTrava);
    vConexao.reset();
}

// ---- Parameters -------------------------------------------------------------

void TConexao::CarregaParametros() {
    // Starting from nothing means that a module whose source is absent ends with an empty
    // Database. That is not an error: getConn and CreateConnection then answer nullptr.
    vParametros = {};
    // File names are appended to this text directly, so it has to end with the path separator.
    const std::string pasta = TFuncoes::RetornaCaminhoAplicacaoAtual();
    LogArquivo().Debug(this, "CarregaParametros");
    LogArquivo().Debug(this, "Caminho atual: " + pasta);
    try {
        const auto modulo = static_cast<TModuloSistema>(ModuloSistema);
        if (ModuloBackup()) {
            // An error inside VerificaRegistro is logged there and comes back as false, so here a
            // damaged key looks the same as an absent one: the parameters stay empty and nothing
            // is raised.
            if (VerificaRegistro(RetornaNomeModulo(modulo))) {
                LogArquivo().Debug(this, "Carregando parâmetros de conexão via Registro do Windows");
                vParametros = vParametrosRegistro;
            }
        } else if (modulo == TModuloSistema::msPDV) {
            const std::string arquivo = pasta + "VandoroTilo.ini";
            if (ArquivoExiste(arquivo)) {
                LogArquivo().Debug(this, "Carregando parâmetros de conexão via VandoroTilo.ini");
                // Read once the INI file is known to exist; the time-out and both defaults then
                // come from this one snapshot.
                const TDefinicoes definicoes = TDefinicoes::Le();
                const TIniFile ini(arquivo);
                vParametros.Database = ini.ReadString("CONEXAO", "Caminho", "");
                vParametros.ConnectTimeout = TempoLimiteConexao(definicoes);
                const std::string usuario = ini.ReadString("CONEXAO", "Usuario", "");
                const std::string senha = ini.ReadString("CONEXAO", "Senha", "");
                // The user is taken from this file in clear, while the password below is decoded.
                vParametros.User_Name = usuario.empty() ? definicoes.Texto(definicao::UsuarioPadraoBD) : usuario;
                if (senha.empty()) {
                    vParametros.Password = definicoes.Texto(definicao::SenhaPadraoBD);
                } else {
                    // The decoding error would quote digits of the password.
                    try {
                        // The second argument is a third of the text's length in characters, not
                        // bytes: a stored password of 24 characters passes 8. The division drops a
                        // remainder, so 25 characters pass 8 as well.
                        vParametros.Password =
                            TCriptografia::get().DecriptaASCII(senha, static_cast<uint16_t>(Caracteres(senha) / 3));
                    } catch (const std::exception&) {
                        throw Exception("A senha do arquivo VandoroTilo.ini não está em um formato válido.");
                    }
                }
            }
        } else {
            CarregaParametrosOutrosModulos(pasta);
        }
    } catch (const std::exception& E) {
        // Half-loaded parameters would be taken for good ones.
        vParametros = {};
        // Every failure of the load leaves with this one prefix, followed by the cause, for
        // instance the name of the setting that has no valid value.
        throw Exception(std::string("Não foi possível conectar ao banco de dados. \r\n") + E.what());
    }
}

void TConexao::CarregaParametrosOutrosModulos(const std::string& pPasta) {
    // One snapshot serves the whole method, including the registry lookup it is passed to, so the
    // login cannot mix values from before and after a change of the settings.
    const TDefinicoes definicoes = TDefinicoes::Le();
    const std::string caminhoIni = pPasta + "Caminho.ini";
    const std::string caminhoDir = pPasta + "Caminho.dir";
    if (ArquivoExiste(caminhoIni)) {
        LogArquivo().Debug(this, "Carregando parâmetros de conexão via Caminho.ini");
        const TIniFile ini(caminhoIni);
        std::string caminho, usuario, senha;
        // The three values come from one section and are never mixed. A single non-empty value
        // settles the choice: if the first section holds just a user, the second is not read and
        // the path stays empty.
        for (const char* secao : {"DATABASENF", "DATABASEESTOQUE"}) {
            caminho = ini.ReadString(secao, "Caminho", "");
            usuario = ini.ReadString(secao, "Usuario", "");
            senha = ini.ReadString(secao, "Senha", "");
            if (!caminho.empty() || !usuario.empty() || !senha.empty()) break;
        }
        vParametros.Database = caminho;
        // Empty texts skip the decoder and stay empty; ComLoginPadrao puts the default in when a
        // connection is made.
        vParametros.User_Name = usuario.empty() ? usuario : TCriptografia::get().decriptaString(usuario);
        vParametros.Password = senha.empty() ? senha : TCriptografia::get().decriptaString(senha);
    } else if (ArquivoExiste(caminhoDir)) {
        LogArquivo().Debug(this, "Carregando parâmetros de conexão via Caminho.dir");
        // This file supplies the path alone, so user and password are the defaults.
        vParametros.Database = PrimeiraLinha(caminhoDir);
        vParametros.User_Name = definicoes.Texto(definicao::UsuarioPadraoBD);
        vParametros.Password = definicoes.Texto(definicao::SenhaPadraoBD);
    } else if (VerificaRegistro(definicoes.Texto(definicao::ChaveRegistroAlternativa), &definicoes)) {
        // Reached when neither path file exists, since the order of the branches is the order of
        // preference. The fields copied here were filled by the VerificaRegistro call in the
        // condition.
        LogArquivo().Debug(this, "Carregando parâmetros de conexão via Registro do Windows");
        vParametros = vParametrosRegistro;
    }

    // Applied on top of whichever source was found above: the path is kept, but user and password
    // are both replaced. A value this file leaves empty becomes the default, even if the earlier
    // source had given one.
    const std::string vandoroIni = pPasta + "Vandoro.ini";
    if (ArquivoExiste(vandoroIni)) {
        LogArquivo().Debug(this, "Carregando parâmetros de conexão via Vandoro.ini");
        const TIniFile ini(vandoroIni);
        const std::string usuario = ini.ReadString("Conexao", "Usuario", "");
        const std::string senha = ini.ReadString("Conexao", "Senha", "");
        vParametros.User_Name = usuario.empty() ? definicoes.Texto(definicao::UsuarioPadraoBD)
                                                : TCriptografia::get().decriptaString(usuario);
        vParametros.Password =
            senha.empty() ? definicoes.Texto(definicao::SenhaPadraoBD) : TCriptografia::get().decriptaString(senha);
    }
    // Set last, so it holds for all the sources above. A value that is not positive raises, and
    // CarregaParametros then clears what was loaded.
    vParametros.ConnectTimeout = TempoLimiteConexao(definicoes);
}

// ---- Registry ---------------------------------------------------------------

bool TConexao::VerificaParametrosConexaoRegistroWindows(const std::string& pKeyName) {
    // Locks for outside callers; CarregaParametros, which runs with vTrava already held, calls
    // VerificaRegistro directly, because locking again would block the thread on itself.
    std::lock_guard<std::mutex> guarda(vTrava);
    return VerificaRegistro(pKeyName);
}

bool TConexao::VerificaRegistro(const std::string& pKeyName, const TDefinicoes* pDefinicoes) {
    LogArquivo().Debug(this, "Verificando parâmetros de conexão no Registro do Windows para a chave: " + pKeyName);
    try {
        std::optional<TDefinicoes> propria;
        // Both branches refer to an existing object, so no snapshot is copied. One made here lives
        // in propria, declared outside the expression, and therefore lasts until the end of the
        // block.
        const TDefinicoes& definicoes = pDefinicoes ? *pDefinicoes : propria.emplace(TDefinicoes::Le());
        const TConteudoRegistro& registro = definicoes.Registro();
        const auto caminho = TWindowsRegistryUtil::LeString(registro, pKeyName, "CaminhoBD");
        // Leaves before vParametrosRegistro is touched, so the login of the last successful read
        // remains.
        if (!caminho) return false;
        const auto usuario = TWindowsRegistryUtil::LeString(registro, pKeyName, "UsuarioBD");
        const auto senha = TWindowsRegistryUtil::LeString(registro, pKeyName, "SenhaBD");
        // Filled apart and moved over at the end: if decoding or a default raises halfway, the
        // registry fields do not hold a mixture of two logins.
        TParametrosConexao lido;
        lido.Database = *caminho;
        // The default stands in for an absent value; one that is present goes through the decoder,
        // even when its text is empty.
        lido.User_Name = usuario ? TCriptografia::get().decriptaString(*usuario)
                                 : definicoes.Texto(definicao::UsuarioPadraoBD);
        lido.Password = senha ? TCriptografia::get().decriptaString(*senha) : definicoes.Texto(definicao::SenhaPadraoBD);
        lido.ConnectTimeout = TempoLimiteConexao(definicoes);
        vParametrosRegistro = std::move(lido);
        // The fields are already replaced when this is tested, so a CaminhoBD that exists but is
        // empty gives false and also empties the stored path.
        return !vParametrosRegistro.Database.empty() && !vParametrosRegistro.User_Name.empty() &&
               !vParametrosRegistro.Password.empty();
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, "Não foi possível verificar os parâmetros  de conexão no Registro do Windows para a chave: " +
                                    pKeyName + ". Motivo: " + E.what());
        return false;
    }
}

bool TConexao::AtualizaOuInsereParametrosConexaoRegistroWindows(const std::string& pKeyName,
                                                                 const std::string& pCaminhoBD,
                                                                 const std::string& pUsuarioBD,
                                                                 const std::string& pSenhaBD) {
    std::lock_guard<std::mutex> guarda(vTrava);
    LogArquivo().Debug(this, "Atualizando ou Inserindo parâmetros de conexão no Registro do Windows para a chave: " +
                                 pKeyName);
    try {
        const TWindowsRegistryUtil& registro = TWindowsRegistryUtil::get();
        // The key is created on first use; if that is refused, nothing has been written yet.
        if (!registro.KeyExists(pKeyName) && !registro.CreateKey(pKeyName)) return false;
        // Scrambled before anything is written, so that a missing scrambler
        // key leaves the stored parameters as they were.
        const std::string usuario =
            pUsuarioBD.empty() ? "" : TCriptografia::get().encriptaString(pUsuarioBD, Caracteres(pUsuarioBD));
        const std::string senha =
            pSenhaBD.empty() ? "" : TCriptografia::get().encriptaString(pSenhaBD, Caracteres(pSenhaBD));
        // The path is written even when empty, unlike the two values after it.
        registro.WriteString(pKeyName, "CaminhoBD", pCaminhoBD);
        if (!usuario.empty()) registro.WriteString(pKeyName, "UsuarioBD", usuario);
        if (!senha.empty()) registro.WriteString(pKeyName, "SenhaBD", senha);
        // Brings CaminhoBDRegistroWindows up to date without another read. The user and password
        // in memory wait for the next VerificaRegistro, and vParametros, the login in use, is not
        // changed.
        vParametrosRegistro.Database = pCaminhoBD;
        return true;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this,
                          "Não foi possível atualizar ou inserir os parâmetros  de conexão no Registro do Windows para a chave: " +
                              pKeyName + ".\r\n" + E.what());
        return false;
    }
}

// ---- Connections --------------------------------------------------------------

std::unique_ptr<TSQLConnection> TConexao::MontaConexao(TParametrosConexao pLogin) {
    // Overwrites whatever dialect the caller's login carries, so the running module alone decides
    // it.
    pLogin.SQLDialect = ModuloBackup() ? 3 : 1;
    return std::make_unique<TSQLConnection>(std::move(pLogin));
}

// Reports without raising: the callers throw the same message afterwards, whichever mode was
// chosen.
void TConexao::RegistraFalha(const std::string& pBanco, TRegistroFalha pRegistro, const std::string& pMensagem) {
    switch (pRegistro) {
        case TRegistroFalha::Sempre: LogArquivo().Erro(this, pMensagem); break;
        case TRegistroFalha::Nunca: break;
        case TRegistroFalha::PorSurto:
            // The cause text identifies the spell and must be the one CreateConnection passes to
            // Cessou, which is why CausaComunicacao builds both. Two databases that are down at
            // once give two separate spells.
            FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, 0, CausaComunicacao(pBanco), pMensagem);
            break;
    }
}

TParametrosConexao TConexao::ComLoginPadrao(TParametrosConexao pLogin, TRegistroFalha pRegistro) {
    // A complete login returns without reading the settings, so it still works when they cannot be
    // read.
    if (!pLogin.User_Name.empty() && !pLogin.Password.empty() && pLogin.ConnectTimeout > 0) return pLogin;
    try {
        const TDefinicoes definicoes = TDefinicoes::Le();
        // Each gap is filled by itself: a login with a password, no user and time-out 0 keeps its
        // password and receives the default user and the configured seconds. pLogin is a copy, so
        // the caller's login stays as it was.
        if (pLogin.User_Name.empty()) pLogin.User_Name = definicoes.Texto(definicao::UsuarioPadraoBD);
        if (pLogin.Password.empty()) pLogin.Password = definicoes.Texto(definicao::SenhaPadraoBD);
        if (pLogin.ConnectTimeout <= 0) pLogin.ConnectTimeout = TempoLimiteConexao(definicoes);
    } catch (const std::exception& E) {
        const std::string mensagem = FalhaComunicacao + std::string(E.what());
        RegistraFalha(pLogin.Database, pRegistro, mensagem);
        throw Exception(mensagem);
    }
    return pLogin;
}

void TConexao::AbreConexao(TSQLConnection& pConexao, TRegistroFalha pRegistro) {
    try {
        pConexao.Open();
    } catch (const std::exception& E) {
        // Firebird's text names the database and the reason, never the password.
        const std::string mensagem = FalhaComunicacao + std::string(E.what());
        RegistraFalha(pConexao.Params().Database, pRegistro, mensagem);
        throw Exception(mensagem);
    }
}

TSQLConnection* TConexao::getConn() {
    std::lock_guard<std::mutex> guarda(vTrava);
    if (!vConexao) {
        // Runs at each call for as long as there is no shared connection, so a path configured
        // later is found without restarting the program.
        CarregaParametros();
        // This overload does not lock, as it must not with vTrava held here. If it raises,
        // vConexao stays null and the next call starts over.
        vConexao = CreateConnection(vParametros);
        return vConexao.get();
    }
    // A connection whose attachment the server dropped (a restart, a killed
    // attachment) counts as closed and is opened again.
    const bool estavaAberta = vConexao->Connected();
    if (!vConexao->VerificaLigacao()) {
        if (estavaAberta)
            LogArquivo().Alerta(this, "A conexão compartilhada com o banco de dados foi perdida e será aberta de novo.");
        // Uses the parameters the connection object already holds; the login is not loaded again.
        vConexao->Open();
    }
    return vConexao.get();
}

TSQLConnection* TConexao::getConnNova() {
    {
        // The inner block releases the lock before getConn takes it again.
        std::lock_guard<std::mutex> guarda(vTrava);
        // Closing instead of releasing keeps the object, so pointers handed out earlier remain
        // valid and refer to the new attachment.
        if (vConexao) vConexao->Close();
    }
    return getConn();
}

TSQLConnection* TConexao::ConexaoExistente() {
    std::lock_guard<std::mutex> guarda(vTrava);
    return vConexao.get();
}

std::unique_ptr<TSQLConnection> TConexao::CreateConnection(TRegistroFalha pRegistro) {
    TParametrosConexao login;
    {
        // The login is copied under the lock and the open happens after it is released, so a
        // server slow to answer does not hold up other threads that need the parameters.
        std::lock_guard<std::mutex> guarda(vTrava);
        if (!LoginCompleto(vParametros)) CarregaParametros();
        login = vParametros;
    }
    return CreateConnection(login, pRegistro);
}

std::unique_ptr<TSQLConnection> TConexao::CreateConnection(const TParametrosConexao& pLogin,
                                                           TRegistroFalha pRegistro) {
    // Tested before ComLoginPadrao, so an unconfigured database costs no read of the settings and
    // leaves no line in the log.
    if (pLogin.Database.empty()) return nullptr;
    auto conexao = MontaConexao(ComLoginPadrao(pLogin, pRegistro));
    // Raises on failure, which releases the unopened connection and skips the end of the spell
    // below.
    AbreConexao(*conexao, pRegistro);
    // Opens made with the other two modes do not end a spell, even when they succeed on the same
    // database.
    if (pRegistro == TRegistroFalha::PorSurto) {
        const std::string& banco = pLogin.Database;
        FalhasRepetidas().Cessou(this, 0, CausaComunicacao(banco),
                                 "A comunicação com o banco de dados " + banco + " voltou a ser estabelecida.");
    }
    return conexao;
}

std::unique_ptr<TSQLConnection> TConexao::CreateConnection(const std::string& pCaminhoBD,
                                                           const std::string& pUsuarioBD,
                                                           const std::string& pSenhaBD) {
    TParametrosConexao login;
    login.Database = pCaminhoBD;
    login.User_Name = pUsuarioBD;
    login.Password = pSenhaBD;
    return CreateConnection(login);
}

// ---- Transactions -------------------------------------------------------------

bool TConexao::iniciaTransacao(TSQLConnection* pConexao) {
    constexpr const char* Falha = "Não foi possível iniciar a transação. \r\n";
    // With nullptr this may create and open the shared connection, which TerminaTransacao avoids.
    TSQLConnection* conexao = pConexao ? pConexao : getConn();
    if (!conexao) throw Exception(std::string(Falha) + "Nenhum banco de dados configurado.");
    // There is no nesting count: a second start joins the active transaction, and the first commit
    // or rollback ends it for both. Code that may run inside another's transaction should test
    // InTransaction before ending it.
    if (conexao->InTransaction()) return true;
    try {
        conexao->StartTransaction();
    } catch (const std::exception& E) {
        throw Exception(Falha + std::string(E.what()));
    }
    return true;
}

bool TConexao::TerminaTransacao(TSQLConnection* pConexao, bool pConfirma) {
    // Without a shared connection there is no transaction to end: none is
    // opened just to find that out.
    TSQLConnection* conexao = pConexao ? pConexao : ConexaoExistente();
    // Makes a second commit or rollback harmless, so a caller can cancel in its error path without
    // knowing whether the start was reached.
    if (!conexao || !conexao->InTransaction()) return true;
    try {
        if (pConfirma)
            conexao->Commit();
        else
            conexao->Rollback();
    } catch (const std::exception& E) {
        throw Exception(std::string(pConfirma ? "Não foi possível confirmar a transação. \r\n"
                                              : "Não foi possível cancelar a transação. \r\n") +
                        E.what());
    }
    return true;
}

bool TConexao::confirmaTransacao(TSQLConnection* pConexao) { return TerminaTransacao(pConexao, true); }

bool TConexao::cancelaTransacao(TSQLConnection* pConexao) { return TerminaTransacao(pConexao, false); }

// ---- Server queries -------------------------------------------------------------

TDateTime TConexao::DataServidor() {
    // Covers a missing connection or an empty result; a connection or query that fails still
    // raises to the caller.
    TDateTime resultado = Date();
    TSQLConnection* conexao = getConn();
    if (!conexao) return resultado;
    TSQLQuery consulta(conexao);
    // RDB$DATABASE is Firebird's system table of exactly one row, which gives a SELECT without a
    // table of its own a single result.
    consulta.SetSQL(std::string("  SELECT CAST(") + "'NOW'" + " AS DATE) AS " + "DATA FROM RDB$DATABASE");
    consulta.Open();
    if (!consulta.IsEmpty()) resultado = consulta.FieldByName("DATA").AsDateTime();
    return resultado;
}

std::string TConexao::HoraServidor() {
    std::string resultado = FormatDateTime("hh:nn:ss", Now());
    TSQLConnection* conexao = getConn();
    if (!conexao) return resultado;
    TSQLQuery consulta(conexao);
    consulta.SetSQL(std::string("  SELECT cast(") + "'now'" + " as Timestamp) as " + "Data FROM rdb$database");
    consulta.Open();
    // Keeps just the time of the server's timestamp, with nn for the minutes: five past two in the
    // afternoon gives "14:05:00".
    if (!consulta.IsEmpty()) resultado = FormatDateTime("hh:nn:ss", consulta.FieldByName("Data").AsDateTime());
    return resultado;
}

int32_t TConexao::QuantidadeUsuariosConectados() {
    TSQLConnection* conexao = getConn();
    if (!conexao) return 0;
    // Outside a transaction the statement runs in a fresh one, which gives a
    // fresh view of the monitoring tables: the connection is not closed and
    // reopened for that, which would roll back a transaction in progress.
    TSQLQuery consulta(conexao);
    // The result is the number of groups; the COUNT column is not read. GROUP BY puts null
    // addresses together, so three attachments with distinct addresses and two without one make 4.
    // The attachment that asks is in the table too.
    consulta.SetSQL("SELECT MON$REMOTE_ADDRESS as IP, COUNT(*) FROM MON$ATTACHMENTS GROUP BY 1");
    int32_t linhas = 0;
    for (consulta.Open(); !consulta.Eof(); consulta.Next()) ++linhas;
    return linhas;
}

// ---- Parameter switch -----------------------------------------------------------

bool TConexao::DefineParametrosConexaoTemp(const std::string& pCaminhoBD, const std::string& pUsuarioBD,
                                           const std::string& pSenhaBD) {
    std::lock_guard<std::mutex> guarda(vTrava);
    // These become the parameters of the whole factory, so CreateConnection without a login
    // follows the switch as well.
    vParametros.Database = pCaminhoBD;
    vParametros.User_Name = pUsuarioBD;
    vParametros.Password = pSenhaBD;
    // The login goes into the connection as CreateConnection would put it.
    auto montada = MontaConexao(ComLoginPadrao(vParametros));
    if (vConexao) {
        vConexao->Close();
        // The login is put into the existing object, after it is closed, so pointers from getConn
        // survive the switch.
        vConexao->Params() = montada->Params();
    } else {
        vConexao = std::move(montada);
    }
    // If this fails, the closed connection keeps the new login, and the next getConn tries to open
    // with it.
    AbreConexao(*vConexao);
    return true;
}

bool TConexao::DefineParametrosPadrao() {
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        // Releasing the object, not just closing it, is what makes getConn load the parameters
        // again and so discard a login set by DefineParametrosConexaoTemp. Pointers obtained from
        // getConn before this are no longer valid.
        vConexao.reset();
    }
    getConn();
    return true;
}

// ---- Properties -------------------------------------------------------------------

std::string TConexao::CaminhoBDRegistroWindows() {
    std::lock_guard<std::mutex> guarda(vTrava);
    // Returned by value, so the copy is made while the lock is still held.
    return vParametrosRegistro.Database;
}

std::string TConexao::CaminhoBD() {
    std::lock_guard<std::mutex> guarda(vTrava);
    // Loading can raise, so asking for the path may fail with the same error as a connection
    // would. When no source is found the answer is an empty text.
    if (!LoginCompleto(vParametros)) CarregaParametros();
    return vParametros.Database;
}

}  // namespace tv
