// The connection factory against the local Firebird server, with a registry
// store and an application folder of each test's own.
#include "foundation/Conexao.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/Relogio.h"
#include "platform/RegistroArquivo.h"
#include "platform/SqlConsulta.h"
#include "fakes/ServidorTcpFalso.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"
#include "support/CapturaLog.h"
#include "support/ContaAberturas.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::LeArquivo;

// The factory's calls take the short key name, while direct edits of the store need the full path.
// Both constants must end in the same name, or a test would prepare one key and the factory would
// read another.
const std::string ChaveModulo = "Vandoro Tide Vault";
const std::string ChaveCompleta = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault";
// Start of the message raised when an open fails. The tests compare it character for character,
// line break included, and append the expected reason to it.
const std::string Falha = "Ocorreu um erro ao ao tentar comunicar com o banco de dados.\r\nMotivo: ";

std::string SenhaServidor() { return teste::LoginTeste().Password; }

// Each log entry is written by a thread of its own, so entries made close
// together may land in any order.
std::vector<std::string> Ordenadas(std::vector<std::string> pLinhas) {
    std::sort(pLinhas.begin(), pLinhas.end());
    return pLinhas;
}

using teste::Valor;

// Gives each test its own store, application folder, database and log capture. A test prepares the
// store through the helpers below, builds a TConexao and then checks both the connection and the
// log entries it left. Only the default password is written here; the path is up to each test, so
// that a missing one can be tested too.
class ConexaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefineGlobaisDoPrograma();
        // The capture starts here and not at construction, so what the members log while they are
        // being built stays out of the entries the tests compare.
        vCaptura.emplace();
        DefinePastaAplicacao(pastaApp.Caminho());
        GravaDefinicao("SenhaPadraoBD", SenhaServidor());
    }
    // Waits for the pending log entries before the application folder is changed, since other
    // threads write them. The globals are defined again because some tests assign ModuloSistema,
    // which outlives the fixture.
    void TearDown() override {
        LogArquivo().AguardaEscritas();
        DefinePastaAplicacao("");
        DefineGlobaisDoPrograma();
    }

    // Edits the store file through a TRegistroArquivo of its own, never through the factory under
    // test. That lets a test change a setting behind a factory that is already in use and see
    // whether the factory notices.
    void Altera(const std::function<void(TConteudoRegistro&)>& pAltera) {
        TRegistroArquivo(registro.Caminho()).Altera([&](TConteudoRegistro& c) {
            pAltera(c);
            return true;
        });
    }
    void GravaDefinicao(const std::string& pNome, const std::string& pValor) {
        Altera([&](TConteudoRegistro& c) { c.GravaValor(CaminhoChaveDefinicoes, pNome, TValorRegistro::DeTexto(pValor)); });
    }
    // Takes the key name without its prefix: given ChaveModulo, it writes under the key that
    // ChaveCompleta names.
    void GravaRegistro(const std::string& pChave, const std::string& pNome, const std::string& pValor) {
        Altera([&](TConteudoRegistro& c) {
            c.GravaValor("SOFTWARE\\QVX Zavevezodev\\" + pChave, pNome, TValorRegistro::DeTexto(pValor));
        });
    }
    // Scrambles a text with the process's scrambler, the way logins are kept in the store. The
    // tests rely on equal texts giving equal results, since they compare stored values with what
    // this returns.
    std::string Cifra(const std::string& pTexto) const {
        return TCriptografia::get().encriptaString(pTexto, static_cast<int32_t>(pTexto.size()));
    }

    // Everything written to the log since the test began.
    std::string TrechoLog() { return vCaptura->Texto(); }
    // The entries of TConexao in a capture, as "LEVEL  : [TConexao] text"
    // (first line of each), sorted.
    static std::vector<std::string> Entradas(teste::CapturaLog& pCaptura) {
        std::vector<std::string> linhas;
        for (const auto& linha : pCaptura.Linhas("TConexao")) {
            std::string nivel = linha.Nivel;
            // Pads the level to six characters so the colons line up: ERRO gains two spaces, DEBUG
            // one and ALERTA none. The expected texts in the tests carry the same padding.
            nivel.resize(6, ' ');
            // Keeps the text before the first line break, so a failed open is listed by its
            // opening sentence alone, without the reason that follows.
            const std::string primeira = linha.Texto.substr(0, linha.Texto.find_first_of("\r\n"));
            linhas.push_back(nivel + " : [" + linha.Classe + "] " + primeira);
        }
        return linhas;
    }
    std::vector<std::string> LinhasLog() { return Entradas(*vCaptura); }

    teste::RegistroTeste registro;
    teste::PastaTemporaria pastaApp;
    teste::BancoTeste banco;
    // Declared last and so destroyed first, while the store, the folder and the database still
    // exist.
    std::optional<teste::CapturaLog> vCaptura;
};

// Follows the plainest setup, a path and no login in the module's key, through the registry check,
// the shared connection and a separate one. The shared connection is one object for the factory's
// whole life: closing it and asking again gives the same pointer, open, whereas CreateConnection
// gives a new object that the caller owns.
TEST_F(ConexaoTest, KeyWithThePathAloneConnectsWithTheDefaultLogin) {
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    TConexao fabrica;
    EXPECT_TRUE(fabrica.VerificaParametrosConexaoRegistroWindows(ChaveModulo));
    EXPECT_EQ(fabrica.CaminhoBDRegistroWindows(), banco.Caminho());

    TSQLConnection* compartilhada = fabrica.getConn();
    ASSERT_NE(compartilhada, nullptr);
    EXPECT_EQ(Valor(*compartilhada, "SELECT CURRENT_USER FROM RDB$DATABASE"), "SYSDBA");
    EXPECT_EQ(fabrica.getConn(), compartilhada);  // one shared connection, reopened when closed
    compartilhada->Close();
    EXPECT_EQ(fabrica.getConn(), compartilhada);
    EXPECT_TRUE(compartilhada->Connected());

    auto propria = fabrica.CreateConnection();
    ASSERT_NE(propria, nullptr);
    EXPECT_NE(propria.get(), compartilhada);
    EXPECT_TRUE(propria->Connected());
    EXPECT_EQ(fabrica.CaminhoBD(), banco.Caminho());

    // The first entry comes from the explicit check and the other four from the load that getConn
    // makes. The later getConn and CreateConnection calls add nothing, which shows that the loaded
    // parameters are reused.
    EXPECT_EQ(Ordenadas(LinhasLog()), Ordenadas({
                               "DEBUG  : [TConexao] Verificando parâmetros de conexão no Registro do Windows para a chave: Vandoro Tide Vault",
                               "DEBUG  : [TConexao] CarregaParametros",
                               "DEBUG  : [TConexao] Caminho atual: " + pastaApp.Caminho(),
                               "DEBUG  : [TConexao] Verificando parâmetros de conexão no Registro do Windows para a chave: Vandoro Tide Vault",
                               "DEBUG  : [TConexao] Carregando parâmetros de conexão via Registro do Windows",
                           }));
}

// A login takes the module's key, the default login and everything else it
// needs from one read of the store; a login given in full reads nothing.
TEST_F(ConexaoTest, EachLoginReadsTheStoreOnce) {
    TCriptografia::get();  // the scrambler's key is read once per process, not per login
    const std::string senha = SenhaServidor();
    struct Caso {
        const char* nome;
        bool loginNaChave;  // UsuarioBD / SenhaBD stored, else the default login
        std::function<bool(TConexao&)> operacao;
        int leituras;
    };
    // The last column is how many times the store may be opened. The case that creates two
    // connections still expects 1, because the second reuses what the first one loaded.
    const std::vector<Caso> casos = {
        {"registry check, default login", false,
         [](TConexao& f) { return f.VerificaParametrosConexaoRegistroWindows(ChaveModulo); }, 1},
        {"registry check, stored login", true,
         [](TConexao& f) { return f.VerificaParametrosConexaoRegistroWindows(ChaveModulo); }, 1},
        {"shared connection", false, [](TConexao& f) { return f.getConn() != nullptr; }, 1},
        {"own connections, stored login", true,
         [](TConexao& f) { return f.CreateConnection() != nullptr && f.CreateConnection() != nullptr; }, 1},
        {"given login without password", false,
         [&](TConexao& f) { return f.CreateConnection(banco.Caminho(), "SYSDBA", "") != nullptr; }, 1},
        // The connect time-out is a setting too.
        {"given login in full", false,
         [&](TConexao& f) { return f.CreateConnection(banco.Caminho(), "SYSDBA", senha) != nullptr; }, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
        // Both login values are removed first, so a case with a stored login does not pass it on
        // to the next one.
        Altera([&](TConteudoRegistro& r) {
            r.ApagaValor(ChaveCompleta, "UsuarioBD");
            r.ApagaValor(ChaveCompleta, "SenhaBD");
            if (caso.loginNaChave) {
                r.GravaValor(ChaveCompleta, "UsuarioBD", TValorRegistro::DeTexto(Cifra("SYSDBA")));
                r.GravaValor(ChaveCompleta, "SenhaBD", TValorRegistro::DeTexto(Cifra(senha)));
            }
        });
        // A new factory for each case, since one that had already loaded its parameters would read
        // less than the case expects.
        TConexao fabrica;
        // Counting starts after the store has been prepared, so the edits above are not part of
        // the number.
        teste::ContaAberturas leituras(registro.Caminho());
        EXPECT_TRUE(caso.operacao(fabrica));
        EXPECT_EQ(leituras.Aberturas(), caso.leituras);
    }
}

// Covers the three ways a path can be missing: no values at all, a key with other values but no
// CaminhoBD, and an empty CaminhoBD. All of them answer False or null without raising. The factory
// that gave null must then connect once a path is stored, so an earlier null may not be remembered
// as final.
TEST_F(ConexaoTest, WithoutAPathThereIsNoConnectionUntilOneIsRegistered) {
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
    };
    const std::vector<Caso> casos = {
        {"sem valores", [] {}},
        {"chave sem CaminhoBD", [&] { GravaRegistro(ChaveModulo, "UsuarioBD", Cifra("SYSDBA")); }},
        {"CaminhoBD vazio", [&] { GravaRegistro(ChaveModulo, "CaminhoBD", ""); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous round ended by registering a path, so the key is emptied before the next
        // case is prepared.
        Altera([](TConteudoRegistro& r) {
            for (const char* nome : {"CaminhoBD", "UsuarioBD", "SenhaBD"}) r.ApagaValor(ChaveCompleta, nome);
        });
        c.prepara();
        TConexao fabrica;
        EXPECT_FALSE(fabrica.VerificaParametrosConexaoRegistroWindows(ChaveModulo));
        EXPECT_EQ(fabrica.getConn(), nullptr);
        EXPECT_EQ(fabrica.CreateConnection(), nullptr);
        EXPECT_EQ(fabrica.CaminhoBD(), "");

        // Registered later (as the program entry does): the next call finds it.
        ASSERT_TRUE(fabrica.AtualizaOuInsereParametrosConexaoRegistroWindows(ChaveModulo, banco.Caminho(), "", ""));
        EXPECT_EQ(fabrica.CaminhoBDRegistroWindows(), banco.Caminho());
        ASSERT_NE(fabrica.getConn(), nullptr);
        EXPECT_NE(fabrica.CreateConnection(), nullptr);
    }
    // A key that does not answer leaves the last registry read as it was.
    TConexao fabrica;
    // The successful check comes first to give the factory a known path; the failed one must leave
    // that path in place.
    ASSERT_TRUE(fabrica.VerificaParametrosConexaoRegistroWindows(ChaveModulo));
    EXPECT_FALSE(fabrica.VerificaParametrosConexaoRegistroWindows("Chave Ausente"));
    EXPECT_EQ(fabrica.CaminhoBDRegistroWindows(), banco.Caminho());
}

// Checks the whole way of a login through the store: scrambled when written, clear again when
// used, and untouched by a later call that brings only a path.
TEST_F(ConexaoTest, LoginIsStoredScrambledAndKeptWhenGivenEmpty) {
    // The default password is wrong here, so a connection proves that the
    // stored one was read back in clear.
    GravaDefinicao("SenhaPadraoBD", "nao-e-a-senha");
    const std::string senha = SenhaServidor();
    {
        TConexao fabrica;
        ASSERT_TRUE(fabrica.AtualizaOuInsereParametrosConexaoRegistroWindows(ChaveModulo, banco.Caminho(), "SYSDBA", senha));
        EXPECT_TRUE(fabrica.VerificaParametrosConexaoRegistroWindows(ChaveModulo));
        ASSERT_NE(fabrica.getConn(), nullptr);
    }
    const TConteudoRegistro antes = TRegistroArquivo(registro.Caminho()).Le();
    ASSERT_NE(antes.Valor(ChaveCompleta, "SenhaBD"), nullptr);
    // The stored text must equal the scrambler's own result for the same password, not merely
    // differ from the clear one.
    EXPECT_EQ(antes.Valor(ChaveCompleta, "SenhaBD")->Texto, Cifra(senha));
    EXPECT_EQ(antes.Valor(ChaveCompleta, "UsuarioBD")->Texto, Cifra("SYSDBA"));
    // Searches the raw file, so a clear copy under some other key or name would be found as well.
    EXPECT_EQ(LeArquivo(registro.Caminho()).find(senha), std::string::npos);

    // An empty login writes the path alone.
    TConexao fabrica;
    ASSERT_TRUE(fabrica.AtualizaOuInsereParametrosConexaoRegistroWindows(ChaveModulo, banco.Caminho() + "", "", ""));
    const TConteudoRegistro depois = TRegistroArquivo(registro.Caminho()).Le();
    // The values are compared whole, not just their texts, so a change of type would show too.
    EXPECT_EQ(*depois.Valor(ChaveCompleta, "SenhaBD"), *antes.Valor(ChaveCompleta, "SenhaBD"));
    EXPECT_EQ(*depois.Valor(ChaveCompleta, "UsuarioBD"), *antes.Valor(ChaveCompleta, "UsuarioBD"));
    // The default password is still the wrong one, so this connection can only come from the login
    // that was kept.
    EXPECT_NE(fabrica.getConn(), nullptr);
    EXPECT_EQ(TrechoLog().find(senha), std::string::npos);
}

// The path decides alone: without one the result is null even when a user and password are given,
// and it counts as nothing to do, not as an error to raise or log.
TEST_F(ConexaoTest, EmptyPathGivesNothingAndLogsNothing) {
    TConexao fabrica;
    EXPECT_EQ(fabrica.CreateConnection("", "SYSDBA", "qualquer"), nullptr);
    EXPECT_EQ(fabrica.CreateConnection("", "", ""), nullptr);
    EXPECT_EQ(TrechoLog(), "");
}

// Makes three opens fail, one with a given login and two with the login in the registry, and
// checks that neither the message nor the log shows a password. It ends by storing the right
// password and connecting with the same factory.
TEST_F(ConexaoTest, WrongPasswordRaisesFirebirdsTextWithoutThePassword) {
    // The process id makes the text distinctive, so finding it in a message or in the log cannot
    // be a coincidence.
    const std::string errada = "senha-errada-" + std::to_string(::getpid());
    TConexao fabrica;
    try {
        fabrica.CreateConnection(banco.Caminho(), "SYSDBA", errada);
        FAIL() << "conectou com a senha errada";
    } catch (const Exception& E) {
        const std::string mensagem = E.what();
        EXPECT_EQ(mensagem.rfind(Falha, 0), 0u) << mensagem;
        // Something must follow the fixed phrase: the reason of the failure.
        EXPECT_GT(mensagem.size(), Falha.size());
        EXPECT_EQ(mensagem.find(errada), std::string::npos);
    }

    // Through the registry: the shared connection stays absent, and the next
    // call reads the parameters again.
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    // Only the password is stored in the key, so the user name still comes from the default login.
    GravaRegistro(ChaveModulo, "SenhaBD", Cifra(errada));
    EXPECT_THROW(fabrica.getConn(), Exception);
    EXPECT_THROW(fabrica.CreateConnection(), Exception);
    ASSERT_TRUE(fabrica.AtualizaOuInsereParametrosConexaoRegistroWindows(ChaveModulo, banco.Caminho(), "", SenhaServidor()));
    EXPECT_NE(fabrica.getConn(), nullptr);

    const std::vector<std::string> linhas = LinhasLog();
    int erros = 0;
    for (const auto& linha : linhas)
        if (linha.rfind("ERRO   : [TConexao] Ocorreu um erro ao ao tentar comunicar com o banco de dados.", 0) == 0) ++erros;
    // One entry for each failed open: the direct one, getConn and CreateConnection. The final
    // getConn succeeds and adds none.
    EXPECT_EQ(erros, 3);
    const std::string trecho = TrechoLog();
    EXPECT_NE(trecho.find("\\r\\nMotivo: "), std::string::npos) << "the reason, on the entry's one line";
    EXPECT_EQ(trecho.find(errada), std::string::npos);
    EXPECT_EQ(trecho.find(SenhaServidor()), std::string::npos);
}

// Checks the transaction calls on the shared connection, which is used when none is passed, and on
// one given by the caller. Starting twice does not nest, so a single cancel ends the transaction;
// ending one that is not active answers True and changes nothing.
TEST_F(ConexaoTest, TransactionsStartOnceAndEndOnlyWhenActive) {
    banco.Executa("CREATE TABLE T (ID INTEGER)");
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    TConexao fabrica;
    // Counts through a new connection every time, so it sees only committed rows and not what the
    // tested connections still hold in a transaction.
    const auto linhas = [&] { return Valor(*banco.NovaConexao(), "SELECT COUNT(*) FROM T"); };

    // Nothing to end: True, also before any shared connection exists.
    EXPECT_TRUE(fabrica.confirmaTransacao());
    EXPECT_TRUE(fabrica.cancelaTransacao());

    TSQLConnection* compartilhada = fabrica.getConn();
    ASSERT_NE(compartilhada, nullptr);
    EXPECT_TRUE(fabrica.iniciaTransacao());
    compartilhada->ExecuteDirect("INSERT INTO T VALUES (1)");
    EXPECT_TRUE(fabrica.iniciaTransacao());  // the same transaction goes on
    EXPECT_TRUE(compartilhada->InTransaction());
    // One cancel after two starts: the transaction must be over and row 1 gone.
    EXPECT_TRUE(fabrica.cancelaTransacao());
    EXPECT_FALSE(compartilhada->InTransaction());
    EXPECT_EQ(linhas(), "0");
    EXPECT_TRUE(fabrica.confirmaTransacao());

    auto propria = fabrica.CreateConnection();
    EXPECT_TRUE(fabrica.iniciaTransacao(propria.get()));
    // Starting on the given connection must not start anything on the shared one.
    EXPECT_FALSE(compartilhada->InTransaction());
    propria->ExecuteDirect("INSERT INTO T VALUES (2)");
    // Row 2 exists only inside its own transaction until the commit below, after which the count
    // goes from 0 to 1.
    EXPECT_EQ(linhas(), "0");
    EXPECT_TRUE(fabrica.confirmaTransacao(propria.get()));
    EXPECT_EQ(linhas(), "1");

    // Starting needs an open connection. On a closed one the call raises; it neither opens the
    // connection nor answers False.
    propria->Close();
    try {
        fabrica.iniciaTransacao(propria.get());
        FAIL() << "iniciou uma transação sem conexão";
    } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()).rfind("Não foi possível iniciar a transação. \r\n", 0), 0u) << E.what();
    }
}

// Every open waits at most the setting's seconds: a login loaded from the
// registry carries them, a login given in full reads them; a bad value fails
// the open naming the setting.
TEST_F(ConexaoTest, ConnectTimeOutIsASettingWithADefault) {
    // Middle part of both messages, with the spaces around it, so each case adds just the words
    // that differ.
    const std::string chave = std::string(" em \"") + CaminhoChaveDefinicoes + "\" ";
    struct Caso {
        const char* nome;
        std::optional<TValorRegistro> valor;
        int segundos;      // 0: the open fails
        std::string erro;  // after the fixed phrase
    };
    // An absent setting gives 30 seconds and a stored number 7 gives 7. Zero is refused as not
    // positive, and the text "30" is refused for its type although it reads as a number. The zeros
    // under segundos are not time-outs; they mark the cases whose open must fail.
    const Caso casos[] = {
        {"absent", std::nullopt, 30, ""},
        {"set", TValorRegistro::DeDWord(7), 7, ""},
        {"zero", TValorRegistro::DeDWord(0), 0,
         "A definição \"TempoLimiteConexaoBD\"" + chave + "não é um número positivo de segundos."},
        {"text", TValorRegistro::DeTexto("30"), 0, "A definição \"TempoLimiteConexaoBD\"" + chave + "não é um número inteiro."},
    };
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case either writes the setting or removes it, so nothing is left over from the case
        // before.
        Altera([&](TConteudoRegistro& c) {
            if (caso.valor)
                c.GravaValor(CaminhoChaveDefinicoes, "TempoLimiteConexaoBD", *caso.valor);
            else
                c.ApagaValor(CaminhoChaveDefinicoes, "TempoLimiteConexaoBD");
        });
        TConexao fabrica;
        if (caso.segundos) {
            // The same limit must reach a connection by all three ways: a login given in full, a
            // separate connection from the registry and the shared one.
            EXPECT_EQ(fabrica.CreateConnection(banco.Caminho(), "SYSDBA", SenhaServidor())->Params().ConnectTimeout,
                      caso.segundos);
            EXPECT_EQ(fabrica.CreateConnection()->Params().ConnectTimeout, caso.segundos);
            EXPECT_EQ(fabrica.getConn()->Params().ConnectTimeout, caso.segundos);
            continue;
        }
        try {
            fabrica.CreateConnection(banco.Caminho(), "SYSDBA", SenhaServidor());
            ADD_FAILURE() << "conectou";
        } catch (const Exception& E) {
            // Compared whole and not by its start, so nothing may follow the reason.
            EXPECT_EQ(E.what(), Falha + caso.erro);
        }
        // Here the bad setting gives null where the login given above raised: the parameters fail
        // to load, and a factory without parameters has nothing to open.
        EXPECT_EQ(fabrica.CreateConnection(), nullptr) << "the registry's login is not taken either";
    }
}

// Uses a server that accepts the TCP connection but sends nothing. The connect itself therefore
// succeeds, and only the wait for the database's answer can run out.
TEST_F(ConexaoTest, AServerThatNeverAnswersIsReportedAsATimeOut) {
    Altera([&](TConteudoRegistro& c) {
        // One second keeps the test short; it is also the number the expected message must show.
        c.GravaValor(CaminhoChaveDefinicoes, "TempoLimiteConexaoBD", TValorRegistro::DeDWord(1));
    });
    // Takes the socket and never says a word.
    const teste::ServidorTcpFalso mudo(teste::ServidorTcpFalso::TComportamento::ParaDeLer);
    TConexao fabrica;
    const std::string esperado = Falha + "Tempo esgotado: o servidor de banco de dados não respondeu à conexão em 1 s.";
    try {
        // The address has the form host/port:path. The path need not exist, since the server stays
        // silent and no database is ever looked up.
        fabrica.CreateConnection("127.0.0.1/" + std::to_string(mudo.Porta()) + ":/dados/x.fdb", "", "");
        FAIL() << "conectou";
    } catch (const Exception& E) {
        EXPECT_EQ(E.what(), esperado);
    }
    // The entry is written by another thread, so the log is read only after the pending writes.
    LogArquivo().AguardaEscritas();
    EXPECT_NE(TrechoLog().find(TextoEmUmaLinha(esperado)), std::string::npos) << "logged at Erro";
}

// The shared connection after the server dropped its attachment: open again
// on the next use; a transaction in progress is lost loudly, never silently.
TEST_F(ConexaoTest, SharedConnectionWhoseAttachmentIsGoneIsOpenedAgain) {
    banco.Executa("CREATE TABLE T (ID INTEGER)");
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    TConexao fabrica;
    TSQLConnection* compartilhada = fabrica.getConn();
    ASSERT_NE(compartilhada, nullptr);
    // Firebird's number for this attachment. A different number further down proves that a new
    // attachment was made and that the old one did not just go on working.
    const std::string primeira = Valor(*compartilhada, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    teste::DerrubaAnexo(*compartilhada);
    // The object stays the same, so pointers that callers already hold remain usable after it is
    // opened again.
    EXPECT_EQ(fabrica.getConn(), compartilhada);
    EXPECT_NE(Valor(*compartilhada, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), primeira);
    LogArquivo().AguardaEscritas();
    const auto linhas = LinhasLog();
    EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                        "ALERTA : [TConexao] A conexão compartilhada com o banco de dados foi perdida e será aberta de novo."),
              linhas.end());

    EXPECT_TRUE(fabrica.iniciaTransacao());
    compartilhada->ExecuteDirect("INSERT INTO T VALUES (1)");
    teste::DerrubaAnexo(*compartilhada);
    EXPECT_EQ(fabrica.getConn(), compartilhada);
    try {
        // If this ran on a new attachment, row 2 could be kept without row 1, half of what the
        // caller meant to be one unit.
        compartilhada->ExecuteDirect("INSERT INTO T VALUES (2)");
        FAIL() << "inseriu fora da transação perdida";
    } catch (const ESQLError& E) {
        EXPECT_NE(std::string(E.what()).find("foi perdida durante a transação"), std::string::npos) << E.what();
    }
    try {
        // The commit must fail as well: answering True would tell the caller that row 1 had been
        // stored.
        fabrica.confirmaTransacao();
        FAIL() << "confirmou a transação perdida";
    } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()).rfind("Não foi possível confirmar a transação. \r\nNada foi confirmado: ", 0), 0u)
            << E.what();
    }
    // The failed commit also ends the lost transaction. From here the connection works again
    // without any further call from the caller.
    EXPECT_FALSE(compartilhada->InTransaction());
    compartilhada->ExecuteDirect("INSERT INTO T VALUES (3)");
    // Rows 1 and 2 are absent and row 3 is seen from another connection, so it was committed
    // without an explicit transaction.
    EXPECT_EQ(Valor(*banco.NovaConexao(), "SELECT LIST(ID) FROM T"), "3");
}

// Tells the SQL dialect by a division: in dialect 3 the integers 1/2 give 0, in dialect 1 they
// give 0.5. The backup module must therefore get dialect 3 and the other two modules dialect 1.
TEST_F(ConexaoTest, DialectFollowsTheRunningModule) {
    struct Caso {
        TModuloSistema modulo;
        std::string meio;  // 1/2 in that dialect
    };
    const std::vector<Caso> casos = {{TModuloSistema::msBackup, "0"}, {TModuloSistema::msRetaguarda, "0.5"},
                                     {TModuloSistema::msPDV, "0.5"}};
    for (const auto& c : casos) {
        // ModuloSistema is a global that the factory consults, so it is set before the factory is
        // built; TearDown defines the globals again.
        ModuloSistema = static_cast<uint8_t>(c.modulo);
        TConexao fabrica;
        auto conexao = fabrica.CreateConnection(banco.Caminho(), "", "");
        ASSERT_NE(conexao, nullptr);
        EXPECT_EQ(Valor(*conexao, "SELECT 1/2 FROM RDB$DATABASE"), c.meio) << RetornaCodigoModulo(c.modulo);
    }
}

// Runs the modules that keep their login in files of the application folder. Each case lays out
// its files and perhaps the alternative key, then checks whether a connection results and which
// sources the log says were loaded. The sources can combine: one may give the path and a later one
// replace the login.
TEST_F(ConexaoTest, OtherModulesFindTheirLoginInTheirOwnFiles) {
    const std::string senha = SenhaServidor();
    // With a wrong default password, a connection proves that the password was taken from the
    // case's own files.
    GravaDefinicao("SenhaPadraoBD", "nao-e-a-senha");
    const std::string caminho = banco.Caminho();
    // Conecta expects an open connection, Nenhuma a null result without an error, and Falha an
    // exception whose text starts with mensagem.
    enum class Resultado { Conecta, Nenhuma, Falha };
    struct Caso {
        const char* nome;
        TModuloSistema modulo;
        std::vector<std::pair<std::string, std::string>> arquivos;  // name, content
        std::string chaveAlternativa;                               // CaminhoBD of the "Vandoro" key
        Resultado resultado;
        std::vector<std::string> fontes;  // the "Carregando ... via" lines, in order
        std::string mensagem = {};        // start of the error, for Falha
    };
    // The full form: path and scrambled login in one section, with CR LF line ends.
    const std::string iniNF = "[DATABASENF]\r\nCaminho=" + caminho + "\r\nUsuario=" + Cifra("SYSDBA") +
                              "\r\nSenha=" + Cifra(senha) + "\r\n";
    // The same login written differently: a comment line, an empty DATABASENF section, names in
    // lower case and bare LF line ends. The module must pass over the empty section, find the
    // other one and match names without regard to case.
    const std::string iniEstoque = "; sem NF\n[DATABASENF]\n[databaseestoque]\ncaminho = " + caminho +
                                   "\nusuario=" + Cifra("SYSDBA") + "\nsenha=" + Cifra(senha) + "\n";
    // This file's password goes through EncriptaASCII and not through the scrambling that Cifra
    // uses, so the two forms cannot be exchanged. The user is left empty, yet the case expects
    // SYSDBA, which the default login supplies.
    const std::string tilo = "[CONEXAO]\r\nCaminho=" + caminho + "\r\nUsuario=\r\nSenha=" +
                             TCriptografia::get().EncriptaASCII(senha, static_cast<uint16_t>(senha.size())) + "\r\n";
    // Caminho.ini wins over Caminho.dir, which in that case names a database that does not exist.
    // Vandoro.ini is read after the path is known and replaces only what it holds: with a good
    // Caminho.ini, its wrong password makes the open fail. The point of sale uses VandoroTilo.ini
    // alone, so Caminho.ini and the alternative key leave it with nothing.
    const std::vector<Caso> casos = {
        {"Caminho.ini", TModuloSistema::msRetaguarda, {{"Caminho.ini", iniNF}}, "", Resultado::Conecta, {"Caminho.ini"}},
        {"Caminho.ini, estoque", TModuloSistema::msEstoque, {{"Caminho.ini", iniEstoque}}, "", Resultado::Conecta,
         {"Caminho.ini"}},
        {"Caminho.ini antes de Caminho.dir", TModuloSistema::msVendas,
         {{"Caminho.ini", iniNF}, {"Caminho.dir", "/nao/existe.fdb\n"}}, "", Resultado::Conecta, {"Caminho.ini"}},
        {"Caminho.dir com o login padrão (errado aqui)", TModuloSistema::msRetaguarda,
         {{"Caminho.dir", caminho + "\r\noutra linha\r\n"}}, "", Resultado::Falha, {"Caminho.dir"}, Falha},
        {"Caminho.dir e Vandoro.ini", TModuloSistema::msRetaguarda,
         {{"Caminho.dir", caminho}, {"Vandoro.ini", "[Conexao]\nUsuario=" + Cifra("SYSDBA") + "\nSenha=" + Cifra(senha) + "\n"}},
         "", Resultado::Conecta, {"Caminho.dir", "Vandoro.ini"}},
        {"Vandoro.ini troca o login", TModuloSistema::msRetaguarda,
         {{"Caminho.ini", iniNF}, {"Vandoro.ini", "[Conexao]\nSenha=" + Cifra("errada") + "\n"}}, "", Resultado::Falha,
         {"Caminho.ini", "Vandoro.ini"}, Falha},
        {"chave alternativa", TModuloSistema::msRetaguarda, {{"Vandoro.ini", "[Conexao]\nSenha=" + Cifra(senha) + "\n"}},
         caminho, Resultado::Conecta, {"Registro do Windows", "Vandoro.ini"}},
        {"nada", TModuloSistema::msRetaguarda, {}, "", Resultado::Nenhuma, {}},
        {"VandoroTilo.ini", TModuloSistema::msPDV, {{"VandoroTilo.ini", tilo}}, "", Resultado::Conecta,
         {"VandoroTilo.ini"}},
        {"ponto de venda ignora os outros", TModuloSistema::msPDV, {{"Caminho.ini", iniNF}}, caminho,
         Resultado::Nenhuma, {}},
        {"VandoroTilo.ini com senha inválida", TModuloSistema::msPDV,
         {{"VandoroTilo.ini", "[CONEXAO]\nCaminho=" + caminho + "\nSenha=12x\n"}}, "", Resultado::Falha,
         {"VandoroTilo.ini"},
         "Não foi possível conectar ao banco de dados. \r\nA senha do arquivo VandoroTilo.ini não está em um formato "
         "válido."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The application folder is shared by all the cases, so every file a case may use is
        // removed first; a leftover would change which source is found.
        for (const char* nome : {"Caminho.ini", "Caminho.dir", "Vandoro.ini", "VandoroTilo.ini"})
            std::remove((pastaApp / nome).c_str());
        for (const auto& [nome, conteudo] : c.arquivos) EscreveArquivo(pastaApp / nome, conteudo);
        Altera([&](TConteudoRegistro& r) {
            // The alternative key is deleted in every round for the same reason and written only
            // for the cases that have a path for it.
            r.ApagaChave("SOFTWARE\\QVX Zavevezodev\\Vandoro");
            if (!c.chaveAlternativa.empty())
                r.GravaValor("SOFTWARE\\QVX Zavevezodev\\Vandoro", "CaminhoBD", TValorRegistro::DeTexto(c.chaveAlternativa));
        });
        ModuloSistema = static_cast<uint8_t>(c.modulo);
        // A capture for each case, so the sources counted below are this case's alone.
        teste::CapturaLog captura;
        TConexao fabrica;
        switch (c.resultado) {
            case Resultado::Conecta: {
                auto conexao = fabrica.CreateConnection();
                ASSERT_NE(conexao, nullptr);
                EXPECT_EQ(Valor(*conexao, "SELECT CURRENT_USER FROM RDB$DATABASE"), "SYSDBA");
                break;
            }
            case Resultado::Nenhuma:
                EXPECT_EQ(fabrica.CreateConnection(), nullptr);
                break;
            case Resultado::Falha:
                try {
                    fabrica.CreateConnection();
                    ADD_FAILURE() << "conectou";
                } catch (const Exception& E) {
                    // Only the start is compared, because the database's own reason may follow the
                    // fixed phrase.
                    EXPECT_EQ(std::string(E.what()).rfind(c.mensagem, 0), 0u) << E.what();
                    // The value from the file with the malformed password must not be repeated in
                    // the message.
                    EXPECT_EQ(std::string(E.what()).find("12x"), std::string::npos);
                }
                break;
        }
        std::vector<std::string> fontes;
        const std::string prefixo = "DEBUG  : [TConexao] Carregando parâmetros de conexão via ";
        // Cuts the fixed phrase off and keeps the source's name, for example "Caminho.ini". Other
        // entries of the factory are passed over.
        for (const auto& linha : Entradas(captura))
            if (linha.rfind(prefixo, 0) == 0) fontes.push_back(linha.substr(prefixo.size()));
        // Both lists are sorted, since entries may land in any order, so this compares which
        // sources were loaded and not their sequence.
        EXPECT_EQ(Ordenadas(fontes), Ordenadas(c.fontes));
    }
}

// A default login that is absent, empty or not a text is an error naming the
// setting (never showing a value): the registry check answers False, there
// is no shared connection, and a login that needs the default fails to open.
// The same factory sees the setting as soon as it is set again.
TEST_F(ConexaoTest, MissingDefaultLoginIsAnErrorNamingTheSettingUntilItIsSet) {
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    const std::string chave = "\"" + std::string(CaminhoChaveDefinicoes) + "\"";
    // Matched as a whole entry together with the reason, so the spacing inside the text counts.
    const std::string naoVerificou =
        "ERRO   : [TConexao] Não foi possível verificar os parâmetros  de conexão no Registro do Windows para a "
        "chave: " + ChaveModulo + ". Motivo: ";
    struct Caso {
        const char* definicao;
        std::optional<TValorRegistro> valor;  // none: absent
        std::string motivo;
    };
    // An empty text is reported like an absent setting, while a number is reported as present but
    // of the wrong type. Either half of the default login can be at fault.
    const std::vector<Caso> casos = {
        {"SenhaPadraoBD", std::nullopt, "A definição \"SenhaPadraoBD\" não está configurada em " + chave + "."},
        {"SenhaPadraoBD", TValorRegistro::DeTexto(""), "A definição \"SenhaPadraoBD\" não está configurada em " + chave + "."},
        {"UsuarioPadraoBD", std::nullopt, "A definição \"UsuarioPadraoBD\" não está configurada em " + chave + "."},
        {"UsuarioPadraoBD", TValorRegistro::DeDWord(7), "A definição \"UsuarioPadraoBD\" em " + chave + " não é um texto."},
    };
    // One factory serves all the cases on purpose: each round must see the store as it is now and
    // not an answer kept from the round before.
    TConexao fabrica;
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.definicao) + " " + caso.motivo);
        const bool senha = std::string(caso.definicao) == "SenhaPadraoBD";
        // Both settings are made good before one is spoiled, so the expected reason can only come
        // from the setting under test.
        GravaDefinicao("UsuarioPadraoBD", "SYSDBA");
        GravaDefinicao("SenhaPadraoBD", SenhaServidor());
        Altera([&](TConteudoRegistro& c) {
            if (caso.valor)
                c.GravaValor(CaminhoChaveDefinicoes, caso.definicao, *caso.valor);
            else
                c.ApagaValor(CaminhoChaveDefinicoes, caso.definicao);
        });
        teste::CapturaLog captura;
        EXPECT_FALSE(fabrica.VerificaParametrosConexaoRegistroWindows(ChaveModulo));
        EXPECT_EQ(fabrica.getConn(), nullptr);
        try {
            // Gives the half of the login that is not under test and leaves the other empty, so
            // the open needs exactly the spoiled default. With SenhaPadraoBD missing, that is the
            // user SYSDBA and an empty password.
            fabrica.CreateConnection(banco.Caminho(), senha ? "SYSDBA" : "", senha ? "" : SenhaServidor());
            ADD_FAILURE() << "no error for the missing default";
        } catch (const Exception& E) {
            EXPECT_EQ(std::string(E.what()), Falha + caso.motivo);
        }
        // A login given in full needs no default.
        EXPECT_NE(fabrica.CreateConnection(banco.Caminho(), "SYSDBA", SenhaServidor()), nullptr);

        const auto linhas = Entradas(captura);
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(), naoVerificou + caso.motivo), 2);  // check and getConn
        // Just the failed CreateConnection logs this sentence; the check and getConn stop earlier,
        // and the login given in full succeeds.
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(),
                             "ERRO   : [TConexao] Ocorreu um erro ao ao tentar comunicar com o banco de dados."),
                  1);
        EXPECT_EQ(captura.Texto().find(SenhaServidor()), std::string::npos);
    }

    // With both settings good again, the factory that failed in every round must work without
    // being rebuilt.
    GravaDefinicao("UsuarioPadraoBD", "SYSDBA");
    GravaDefinicao("SenhaPadraoBD", SenhaServidor());
    EXPECT_TRUE(fabrica.VerificaParametrosConexaoRegistroWindows(ChaveModulo));
    EXPECT_NE(fabrica.CreateConnection(banco.Caminho(), "", ""), nullptr);
    ASSERT_NE(fabrica.getConn(), nullptr);
    EXPECT_EQ(Valor(*fabrica.getConn(), "SELECT CURRENT_USER FROM RDB$DATABASE"), "SYSDBA");
}

// Checks the queries made over the shared connection and then moves the factory to a second
// database and back. The shared object stays the same during the switch; only the database behind
// it changes.
TEST_F(ConexaoTest, ServerQueriesAndTheParameterSwitch) {
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    teste::BancoTeste outro;
    TConexao fabrica;

    // The date is taken before and after the server's answer, so the check also holds when
    // midnight passes between the two.
    const TDateTime hoje = Date();
    const TDateTime data = fabrica.DataServidor();
    EXPECT_TRUE(data == hoje || data == Date()) << FormatDateTime("yyyy-mm-dd hh:nn:ss", data);
    const std::string hora = fabrica.HoraServidor();
    // The form is hh:mm:ss: eight characters, digits and colons only, with the colons at positions
    // 2 and 5.
    ASSERT_EQ(hora.size(), 8u) << hora;
    EXPECT_EQ(hora.find_first_not_of("0123456789:"), std::string::npos) << hora;
    EXPECT_EQ(hora[2], ':');
    EXPECT_EQ(hora[5], ':');

    // The address of a network attachment carries its port: another
    // connection is one more row.
    const int32_t enderecos = fabrica.QuantidadeUsuariosConectados();
    EXPECT_GE(enderecos, 2);  // the fixture's connection and the shared one
    // One more attachment must raise the count by exactly one, and closing it must bring the count
    // back.
    auto mais = banco.NovaConexao();
    EXPECT_EQ(fabrica.QuantidadeUsuariosConectados(), enderecos + 1);
    mais->Close();
    EXPECT_EQ(fabrica.QuantidadeUsuariosConectados(), enderecos);

    // The count does not disturb a transaction of the shared connection.
    TSQLConnection* compartilhada = fabrica.getConn();
    fabrica.iniciaTransacao();
    fabrica.QuantidadeUsuariosConectados();
    EXPECT_TRUE(compartilhada->InTransaction());
    fabrica.cancelaTransacao();

    // Asks the server which database the connection is attached to, so the answer does not depend
    // on what the factory believes.
    const std::string nomeBanco = "SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE";
    ASSERT_TRUE(fabrica.DefineParametrosConexaoTemp(outro.Caminho(), "SYSDBA", SenhaServidor()));
    EXPECT_EQ(fabrica.getConn(), compartilhada);
    EXPECT_EQ(Valor(*fabrica.getConn(), nomeBanco), outro.Caminho());
    EXPECT_EQ(fabrica.CaminhoBD(), outro.Caminho());

    // A switch that fails raises and leaves the shared connection closed; it does not fall back to
    // the database that was open before.
    EXPECT_THROW(fabrica.DefineParametrosConexaoTemp(outro.Caminho(), "SYSDBA", "errada"), Exception);
    EXPECT_FALSE(compartilhada->Connected());

    // Drops the temporary parameters and returns to the path stored in the registry, also after
    // the failed switch.
    ASSERT_TRUE(fabrica.DefineParametrosPadrao());
    EXPECT_EQ(Valor(*fabrica.getConn(), nomeBanco), banco.Caminho());
    EXPECT_EQ(fabrica.CaminhoBD(), banco.Caminho());
}

// Has two parts: get and getInstance called from eight threads must give one and the same factory,
// and eight threads creating connections on a new factory must cause a single load of the
// parameters.
TEST_F(ConexaoTest, ThreadsShareOneFactoryAndLoadTheParametersOnce) {
    GravaRegistro(ChaveModulo, "CaminhoBD", banco.Caminho());
    // Sized before the threads start. Each thread writes only the element of its own index, so no
    // lock is needed, and the block below joins them all before anything is read.
    std::vector<TConexao*> vistas(8, nullptr);
    {
        std::vector<std::thread> threads;
        // Odd indexes call get and even ones getInstance, so both ways in race for the first use.
        for (size_t i = 0; i < vistas.size(); ++i)
            threads.emplace_back([&, i] { vistas[i] = i % 2 ? &TConexao::get() : &TConexao::getInstance(); });
        for (auto& t : threads) t.join();
    }
    for (TConexao* f : vistas) EXPECT_EQ(f, vistas[0]);

    // A factory of the test's own, with nothing loaded yet, so the threads below compete for the
    // first load.
    TConexao fabrica;
    std::vector<std::unique_ptr<TSQLConnection>> conexoes(8);
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < conexoes.size(); ++i)
            threads.emplace_back([&, i] { conexoes[i] = fabrica.CreateConnection(); });
        for (auto& t : threads) t.join();
    }
    for (const auto& c : conexoes) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->Connected());
    }
    int cargas = 0;
    for (const auto& linha : LinhasLog())
        if (linha == "DEBUG  : [TConexao] CarregaParametros") ++cargas;
    // More than one would mean that threads loaded the parameters side by side and did not wait
    // for the first load.
    EXPECT_EQ(cargas, 1);
}

}  // namespace
}  // namespace tv
