// A wait on another transaction's lock: bounded by LockTimeout, or ended at
// once from another thread by Interrompe, after which the connection starts
// nothing more until it is closed. Two connections on the real server: one
// holds the lock in an open transaction, the other meets it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"
#include "support/Contem.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::BancoTeste;
using teste::Contem;
using teste::Valor;

constexpr std::int64_t GdsCancelado = 335544794;  // isc_cancelled

class SqlEsperaBloqueioTest : public ::testing::Test {
protected:
    SqlEsperaBloqueioTest() {
        banco.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        banco.Executa("INSERT INTO T (ID, NOME) VALUES (1, 'original')");
    }
    ~SqlEsperaBloqueioTest() override {
        outra->Close();
        if (dono.InTransaction()) dono.Rollback();
    }

    // The owner's open transaction holds what pSQL changes.
    void DonoRetem(const std::string& pSQL) {
        dono.StartTransaction();
        dono.ExecuteDirect(pSQL);
    }
    // outra with the lock bound given (0: none), attached anew.
    void Espera(int pSegundos) {
        outra->Close();
        outra->Params().LockTimeout = pSegundos;
        outra->Open();
    }

    BancoTeste banco;
    TSQLConnection& dono = banco.Conexao();
    std::unique_ptr<TSQLConnection> outra = banco.NovaConexao();
};

TEST_F(SqlEsperaBloqueioTest, ALockTimeoutEndsTheWaitWithTheServersTextNamingTheConflict) {
    struct Caso {
        const char* Nome;
        const char* DoDono;
        const char* DaOutra;
    };
    const Caso casos[] = {
        {"a row", "UPDATE T SET NOME = 'dono' WHERE ID = 1", "UPDATE T SET NOME = 'outra' WHERE ID = 1"},
        // The change of a column another attachment altered and did not
        // commit: what the schema updater meets.
        {"a column's definition", "ALTER TABLE T ALTER COLUMN NOME TYPE VARCHAR(30)",
         "ALTER TABLE T ALTER COLUMN NOME TYPE VARCHAR(40)"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        DonoRetem(caso.DoDono);
        // The server looks at lock bounds once a second: a wait of 2 s ends
        // after 1 to 2 s.
        Espera(2);
        const auto inicio = std::chrono::steady_clock::now();
        auto espera = std::async(std::launch::async, [&] { outra->ExecuteDirect(caso.DaOutra); });
        const bool terminou = espera.wait_for(10s) == std::future_status::ready;
        const auto decorrido = std::chrono::steady_clock::now() - inicio;
        dono.Rollback();  // frees a wait that had no end
        EXPECT_TRUE(terminou) << "still waiting after 10 s";
        EXPECT_GE(decorrido, 500ms) << "did not wait";
        try {
            espera.get();
            ADD_FAILURE() << "no conflict";
        } catch (const ESQLError& e) {
            EXPECT_TRUE(Contem(e.what(), "update conflicts with concurrent update")) << e.what();
        }
    }
}

TEST_F(SqlEsperaBloqueioTest, EveryTransactionCarriesTheBoundAndNoneWithoutIt) {
    // A value over one byte: the server reads it as written.
    for (const int segundos : {0, 300}) {
        SCOPED_TRACE(segundos);
        Espera(segundos);
        const std::string consulta =
            "SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION";
        const std::string esperado = segundos ? std::to_string(segundos) : "-1";  // -1: no bound
        EXPECT_EQ(Valor(*outra, consulta), esperado);
        outra->StartTransaction();
        EXPECT_EQ(Valor(*outra, consulta), esperado);
        outra->Rollback();
    }
}

TEST_F(SqlEsperaBloqueioTest, InterrompeFreesAnUnboundWaitAndNothingStartsUntilTheConnectionIsClosed) {
    DonoRetem("UPDATE T SET NOME = 'dono' WHERE ID = 1");
    Espera(0);
    outra->StartTransaction();
    outra->ExecuteDirect("INSERT INTO T (ID, NOME) VALUES (2, 'antes')");
    auto bloqueada = std::async(std::launch::async, [&] { outra->ExecuteDirect("UPDATE T SET NOME = 'x'"); });
    ASSERT_EQ(bloqueada.wait_for(500ms), std::future_status::timeout) << "did not wait";

    outra->Interrompe();
    const bool liberada = bloqueada.wait_for(5s) == std::future_status::ready;
    if (!liberada) dono.Rollback();  // so that the test can end
    ASSERT_TRUE(liberada) << "still waiting after the interruption";
    try {
        bloqueada.get();
        ADD_FAILURE() << "the statement went through";
    } catch (const ESQLError& e) {
        EXPECT_EQ(e.GdsCode(), GdsCancelado) << e.what();
        EXPECT_TRUE(Contem(e.what(), "operation was cancelled")) << e.what();
    }

    // Neither a statement, nor a commit, nor a new transaction.
    EXPECT_TRUE(outra->Interrompida());
    for (const char* sql : {"SELECT 1 FROM RDB$DATABASE", "DELETE FROM T WHERE ID = 2"}) {
        try {
            outra->ExecuteDirect(sql);
            ADD_FAILURE() << "ran: " << sql;
        } catch (const ESQLError& e) {
            EXPECT_EQ(e.GdsCode(), GdsCancelado) << e.what();
        }
    }
    EXPECT_THROW(outra->Commit(), ESQLError);
    outra->Rollback();
    EXPECT_THROW(outra->StartTransaction(), ESQLError);
    dono.Rollback();
    EXPECT_EQ(Valor(dono, "SELECT LIST(ID || ':' || NOME) FROM T"), "1:original") << "the rollback undid it all";

    // Closed, it opens clean.
    outra->Close();
    EXPECT_FALSE(outra->Interrompida());
    outra->Open();
    EXPECT_EQ(outra->ExecuteDirect("UPDATE T SET NOME = 'depois' WHERE ID = 1"), 1);
}

TEST_F(SqlEsperaBloqueioTest, InterrompeFromAnotherThreadWhileTheOwnerAttachesAndDetaches) {
    // Never on an attachment being let go (the sanitizer builds see it).
    // The interrupting thread is stopped and joined also when the loop
    // raises.
    std::jthread interruptor([&](std::stop_token pFim) {
        while (!pFim.stop_requested()) {
            outra->Interrompe();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 30; ++i) {
        outra->Close();
        outra->Open();
    }
    interruptor.request_stop();
    interruptor.join();
    outra->Close();
    outra->Open();
    EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM T"), "1");
}

}  // namespace
}  // namespace tv
