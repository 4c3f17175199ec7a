/*
 * Runs TSQLConnection against a live Firebird server, from the first open to dropping the
 * database. Tests that need an existing database build their own BancoTeste and take its
 * parameters for further connections; the creation test works in a temporary folder, and the
 * time-out test talks to fake TCP servers. Several checks ask the server itself, through
 * CURRENT_CONNECTION and the MON$ tables, so they see the real attachment and not just the
 * client's own state.
 */
#include "platform/SqlConexao.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "fakes/ServidorTcpFalso.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

using teste::BancoTeste;
using teste::LoginTeste;
using teste::Valor;

TEST(SqlConexaoTest, OpensClosesAndReopens) {
    BancoTeste banco;
    TSQLConnection conexao(banco.Parametros());
    EXPECT_FALSE(conexao.Connected());
    conexao.Open();
    conexao.Open();  // already open: nothing happens
    EXPECT_TRUE(conexao.Connected());
    // The server's number for this attachment. Read again after the second open, a different
    // number proves a new attachment and not the old one kept alive.
    const std::string primeira = Valor(conexao, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    conexao.Close();
    conexao.Close();
    EXPECT_FALSE(conexao.Connected());
    // A closed connection refuses the statement; it does not open itself to run it.
    EXPECT_THROW(conexao.ExecuteDirect("SELECT 1 FROM RDB$DATABASE"), EDatabaseError);
    conexao.Open();
    EXPECT_NE(Valor(conexao, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), primeira);
}

TEST(SqlConexaoTest, APathWithoutAServerGoesThroughTheLocalServerNeverTheEmbeddedEngine) {
    BancoTeste banco;
    // Precondition: with a host already in the path, TCP would be used anyway and the checks below
    // would prove nothing.
    ASSERT_EQ(banco.Parametros().Database.front(), '/');  // a bare path, as a caller would give it
    auto conexao = banco.NovaConexao();
    TSQLQuery consulta(conexao.get());
    consulta.SetSQL(
        "SELECT MON$REMOTE_PROTOCOL, MON$REMOTE_PROCESS FROM MON$ATTACHMENTS "
        "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    consulta.Open();
    // The embedded engine reports no remote protocol, so a value here means the bare path was sent
    // through the network layer.
    EXPECT_EQ(consulta.FieldByName("MON$REMOTE_PROTOCOL").AsString(), "TCPv4");
    EXPECT_FALSE(consulta.FieldByName("MON$REMOTE_PROCESS").IsNull());
}

TEST(SqlConexaoTest, AConnectFailureCarriesFirebirdsTextAndNotThePassword) {
    BancoTeste banco;
    struct Caso {
        const char* nome;
        TParametrosConexao parametros;
        const char* trecho;
        // 0 leaves the code unchecked for that case; the SQLCode must be non-zero in both.
        std::int64_t gds;
    };
    TParametrosConexao loginErrado = banco.Parametros();
    loginErrado.Password = "senha-errada-4f9c";
    const TParametrosConexao semArquivo = LoginTeste(banco.Caminho() + ".nao-existe");
    const Caso casos[] = {
        {"senha errada", loginErrado, "Your user name and password are not defined", 335544472},
        {"arquivo inexistente", semArquivo, "teste.fdb.nao-existe", 0},
    };
    for (const Caso& caso : casos) {
        TSQLConnection conexao(caso.parametros);
        try {
            conexao.Open();
            ADD_FAILURE() << caso.nome << ": abriu";
        } catch (const ESQLError& e) {
            const std::string texto = e.what();
            // Needs a non-empty password: find returns 0, not npos, for an empty text.
            EXPECT_EQ(texto.find(caso.parametros.Password), std::string::npos) << texto;
            EXPECT_NE(texto.find(caso.trecho), std::string::npos) << caso.nome << ": " << texto;
            if (caso.gds) {
                EXPECT_EQ(e.GdsCode(), caso.gds) << caso.nome;
            }
            EXPECT_NE(e.SQLCode(), 0) << caso.nome;
        }
        EXPECT_FALSE(conexao.Connected());
    }
    TSQLConnection semCaminho(LoginTeste(""));
    EXPECT_THROW(semCaminho.Open(), EDatabaseError);
}

// A server that takes the socket and never answers fails the open when the
// time-out ends, as a time-out; a port where nothing listens fails at once,
// as before.
TEST(SqlConexaoTest, AServerThatDoesNotAnswerRunsOutTheConnectTimeOut) {
    int portaFechada = 0;
    {
        // The fake server lives only inside this block. Its port number outlives it, which gives a
        // port that was just in use and where nothing listens any more.
        const teste::ServidorTcpFalso encerrado(teste::ServidorTcpFalso::TComportamento::ParaDeLer);
        portaFechada = encerrado.Porta();
    }
    // Takes the socket and never says a word.
    const teste::ServidorTcpFalso mudo(teste::ServidorTcpFalso::TComportamento::ParaDeLer);
    const struct {
        const char* nome;
        int porta;
        bool esgotado;
    } casos[] = {{"servidor mudo", mudo.Porta(), true}, {"porta fechada", portaFechada, false}};
    for (const auto& caso : casos) {
        TParametrosConexao parametros = LoginTeste("127.0.0.1/" + std::to_string(caso.porta) + ":/dados/x.fdb");
        parametros.ConnectTimeout = 1;
        TSQLConnection conexao(parametros);
        const auto inicio = std::chrono::steady_clock::now();
        try {
            conexao.Open();
            ADD_FAILURE() << caso.nome << ": abriu";
        } catch (const ESQLError& e) {
            const std::string texto = e.what();
            // Checked both ways: the silent server must report a time-out, and the closed port
            // must not be disguised as one.
            EXPECT_EQ(texto.find("Tempo esgotado") != std::string::npos, caso.esgotado) << caso.nome << ": " << texto;
            if (caso.esgotado) {
                EXPECT_EQ(texto, "Tempo esgotado: o servidor de banco de dados não respondeu à conexão em 1 s.");
            }
        }
        // A loose ceiling for slow machines; it still catches an open that ignores the 1 s bound
        // and waits on.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20)) << caso.nome;
        EXPECT_FALSE(conexao.Connected());
    }
}

TEST(SqlConexaoTest, CloneConnectionOpensAnotherConnectionWithTheSameParameters) {
    BancoTeste banco;
    auto clone = banco.Conexao().CloneConnection();
    ASSERT_TRUE(clone->Connected());
    EXPECT_NE(Valor(*clone, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"),
              Valor(banco.Conexao(), "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    clone->Close();
    // A clone follows the state of its source: the open connection above gave an open clone, this
    // closed one gives a closed clone.
    EXPECT_FALSE(clone->CloneConnection()->Connected());
}

TEST(SqlConexaoTest, CreatesADatabaseWithPageCharsetAndDialectAndDropsTheFile) {
    for (const int dialeto : {3, 1}) {
        teste::PastaTemporaria pasta(true);
        // A UTF-8 path reaches the server as it is written.
        const std::string arquivo = pasta / "Gestão ação.fdb";
        TSQLConnection conexao(LoginTeste(arquivo));
        // Set before CreateDatabase, because the new database takes its dialect from the
        // connection that creates it.
        conexao.Params().SQLDialect = dialeto;
        conexao.CreateDatabase(16384);
        ASSERT_TRUE(conexao.Connected());
        EXPECT_THROW(conexao.CreateDatabase(), EDatabaseError);
        TSQLQuery consulta(&conexao);
        // Both tables hold a single row, so the cross join gives one row with all the values. TRIM
        // removes the blanks that pad the fixed-width character set name.
        consulta.SetSQL(
            "SELECT M.MON$PAGE_SIZE, M.MON$SQL_DIALECT, TRIM(D.RDB$CHARACTER_SET_NAME) AS CHARSET, "
            "M.MON$DATABASE_NAME FROM MON$DATABASE M CROSS JOIN RDB$DATABASE D");
        consulta.Open();
        EXPECT_EQ(consulta.FieldByName("MON$DATABASE_NAME").AsString(), arquivo);
        EXPECT_EQ(consulta.FieldByName("MON$PAGE_SIZE").AsInteger(), 16384);
        EXPECT_EQ(consulta.FieldByName("MON$SQL_DIALECT").AsInteger(), dialeto);
        EXPECT_EQ(consulta.FieldByName("CHARSET").AsString(), "WIN1252");
        // The connection's own dialect: double quotes are identifiers in 3, text in 1.
        consulta.SetSQL("SELECT \"abc\" FROM RDB$DATABASE");
        // In dialect 3 the text names a column abc that RDB$DATABASE does not have, so the open
        // fails; in dialect 1 it selects the three letters.
        if (dialeto == 3) {
            EXPECT_THROW(consulta.Open(), ESQLError);
        } else {
            consulta.Open();
            EXPECT_EQ(consulta.Fields(0).AsString(), "abc");
        }
        // After the failed open in dialect 3 there is nothing to close, and Close must accept that
        // too.
        consulta.Close();
        ASSERT_TRUE(std::filesystem::exists(arquivo));
        conexao.DropDatabase();
        EXPECT_FALSE(conexao.Connected());
        EXPECT_FALSE(std::filesystem::exists(arquivo));
    }
}

TEST(SqlConexaoTest, DropFailsWhileAnotherConnectionUsesTheDatabase) {
    BancoTeste banco;
    auto outra = banco.NovaConexao();
    EXPECT_THROW(banco.Conexao().DropDatabase(), ESQLError);
    // A refused drop leaves the connection open; only a drop that succeeds disconnects it.
    EXPECT_TRUE(banco.Conexao().Connected());
    outra->Close();
}

TEST(SqlConexaoTest, DistinctConnectionsOnDistinctThreadsAtTheSameTime) {
    BancoTeste banco;
    banco.Executa("CREATE TABLE T (ID INTEGER, THREAD_ID INTEGER)");
    constexpr int Threads = 6, Insercoes = 20;
    std::vector<std::thread> threads;
    // One slot for each thread, sized before they start, so they write without a lock. An
    // exception leaving a thread would end the whole process, so its text is kept here and checked
    // after the joins.
    std::vector<std::string> erros(Threads);
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            try {
                TSQLConnection conexao(banco.Parametros());
                conexao.Open();
                TSQLQuery consulta(&conexao);
                consulta.SetSQL("INSERT INTO T (ID, THREAD_ID) VALUES (:ID, :T)");
                for (int i = 0; i < Insercoes; ++i) {
                    consulta.ParamByName("ID").AsInteger(i);
                    consulta.ParamByName("T").AsInteger(t);
                    consulta.ExecSQL();
                }
            } catch (const std::exception& e) {
                erros[static_cast<std::size_t>(t)] = e.what();
            }
        });
    for (auto& thread : threads) thread.join();
    for (const auto& erro : erros) EXPECT_EQ(erro, "");
    // 6 threads with 20 inserts each must give "6/120": no thread missing and no row lost.
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT COUNT(DISTINCT THREAD_ID) || '/' || COUNT(*) FROM T"),
              std::to_string(Threads) + "/" + std::to_string(Threads * Insercoes));
}

}  // namespace
}  // namespace tv
