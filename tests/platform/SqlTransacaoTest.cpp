/*
 * Checks transaction behaviour on a real Firebird database: automatic commit per statement,
 * explicit transactions, failing statements, calls out of order and row locks. The fixture creates
 * table T for each test, and its helpers count rows and open transactions through whichever
 * connection they are given. Visibility is tested by counting from a second connection, since the
 * one that wrote also sees its own uncommitted rows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

using teste::BancoTeste;

class SqlTransacaoTest : public ::testing::Test {
protected:
    // banco is a member, so it is already constructed when this body runs and creates the table.
    SqlTransacaoTest() { banco.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"); }

    // The count is taken through pConexao, so it shows what that connection can see at this
    // moment, including its own uncommitted rows.
    static int Linhas(TSQLConnection& pConexao) {
        TSQLQuery consulta(&pConexao);
        consulta.SetSQL("SELECT COUNT(*) FROM T");
        consulta.Open();
        return consulta.Fields(0).AsInteger();
    }
    // Transactions of the connection still open on the server, besides the
    // automatic one running this very query.
    static int TransacoesAbertas(TSQLConnection& pConexao) {
        TSQLQuery consulta(&pConexao);
        consulta.SetSQL("SELECT COUNT(*) - 1 FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        consulta.Open();
        return consulta.Fields(0).AsInteger();
    }

    BancoTeste banco;
};

TEST_F(SqlTransacaoTest, WithoutAnExplicitTransactionEachStatementCommitsOnItsOwn) {
    auto outra = banco.NovaConexao();
    banco.Executa("INSERT INTO T (ID) VALUES (1)");
    EXPECT_EQ(Linhas(*outra), 1);
    EXPECT_EQ(TransacoesAbertas(banco.Conexao()), 0);
    outra->Close();
}

TEST_F(SqlTransacaoTest, AnExplicitTransactionIsSeenByOthersOnlyOnCommit) {
    auto outra = banco.NovaConexao();
    TSQLConnection& conexao = banco.Conexao();
    conexao.StartTransaction();
    EXPECT_TRUE(conexao.InTransaction());
    conexao.ExecuteDirect("INSERT INTO T (ID) VALUES (1)");
    EXPECT_EQ(Linhas(conexao), 1);  // visible inside
    EXPECT_EQ(Linhas(*outra), 0);   // not outside
    conexao.Commit();
    EXPECT_FALSE(conexao.InTransaction());
    EXPECT_EQ(Linhas(*outra), 1);
    outra->Close();
}

TEST_F(SqlTransacaoTest, RollbackAndCloseDiscardTheExplicitTransaction) {
    TSQLConnection& conexao = banco.Conexao();
    conexao.StartTransaction();
    conexao.ExecuteDirect("INSERT INTO T (ID) VALUES (1)");
    conexao.Rollback();
    EXPECT_EQ(Linhas(conexao), 0);

    conexao.StartTransaction();
    conexao.ExecuteDirect("INSERT INTO T (ID) VALUES (2)");
    conexao.Close();  // rolls back
    // Opening again shows that the connection starts with no transaction and that row 2 was
    // discarded.
    conexao.Open();
    EXPECT_FALSE(conexao.InTransaction());
    EXPECT_EQ(Linhas(conexao), 0);
}

TEST_F(SqlTransacaoTest, AFailingStatementLeavesNothingAndNoOpenTransaction) {
    TSQLConnection& conexao = banco.Conexao();
    conexao.ExecuteDirect("INSERT INTO T (ID) VALUES (3)");
    // Rows 1 and 2 go in before row 3 collides with the key.
    const char* falha = "INSERT INTO T (ID) SELECT R.ID FROM (SELECT 1 AS ID FROM RDB$DATABASE UNION ALL "
                        "SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE) R";
    // Row 3 already exists, so the INSERT fails part-way; the count of 1 below shows that rows 1
    // and 2 were undone with it.
    EXPECT_THROW(conexao.ExecuteDirect(falha), ESQLError);
    EXPECT_EQ(Linhas(conexao), 1);
    EXPECT_EQ(TransacoesAbertas(conexao), 0);

    // Inside an explicit transaction the failed statement is undone alone;
    // the transaction and its earlier work go on.
    conexao.StartTransaction();
    conexao.ExecuteDirect("INSERT INTO T (ID) VALUES (10)");
    EXPECT_THROW(conexao.ExecuteDirect(falha), ESQLError);
    EXPECT_TRUE(conexao.InTransaction());
    conexao.Commit();
    // Rows 3 and 10 remain: 10 was inserted before the failure inside the same transaction and is
    // committed with it.
    EXPECT_EQ(Linhas(conexao), 2);
}

TEST_F(SqlTransacaoTest, OutOfOrderUseOfTransactionsIsRefused) {
    TSQLConnection& conexao = banco.Conexao();
    EXPECT_THROW(conexao.Commit(), EDatabaseError);
    EXPECT_THROW(conexao.Rollback(), EDatabaseError);
    conexao.StartTransaction();
    EXPECT_THROW(conexao.StartTransaction(), EDatabaseError);
    EXPECT_TRUE(conexao.InTransaction());
    // Transaction control goes through the connection, not through SQL.
    for (const char* sql : {"COMMIT", "ROLLBACK", "SET TRANSACTION"})
        EXPECT_THROW(conexao.ExecuteDirect(sql), EDatabaseError) << sql;
    // The refused calls above leave the first transaction active, so it can still be ended
    // normally.
    conexao.Rollback();
    // This connection is built from valid parameters but not opened, and that alone makes
    // StartTransaction fail.
    TSQLConnection fechada(banco.Parametros());
    EXPECT_THROW(fechada.StartTransaction(), EDatabaseError);
}

TEST_F(SqlTransacaoTest, ALockWaitsOrFailsAsWaitOnLocksSays) {
    banco.Executa("INSERT INTO T (ID, NOME) VALUES (1, 'original')");
    TSQLConnection& dono = banco.Conexao();
    // dono keeps the row locked by its uncommitted UPDATE until the Rollback further down; both
    // other connections run into that lock.
    dono.StartTransaction();
    dono.ExecuteDirect("UPDATE T SET NOME = 'dono' WHERE ID = 1");

    auto semEspera = banco.NovaConexao();
    // WaitOnLocks is changed while the connection is closed, so the reopened one works with the
    // new value.
    semEspera->Close();
    semEspera->Params().WaitOnLocks = false;
    semEspera->Open();
    try {
        semEspera->ExecuteDirect("UPDATE T SET NOME = 'outro' WHERE ID = 1");
        ADD_FAILURE() << "sem conflito";
    } catch (const ESQLError& e) {
        // Firebird 3 reports a no-wait update conflict as "deadlock".
        EXPECT_EQ(e.GdsCode(), 335544336) << e.what();
        EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos);
    }

    auto comEspera = banco.NovaConexao();
    // The UPDATE blocks its thread, so it runs in the background while this thread remains free to
    // release the lock. comEspera is captured by reference and is declared before the future, so
    // it outlives the task.
    auto atualizacao = std::async(std::launch::async, [&] {
        return comEspera->ExecuteDirect("UPDATE T SET NOME = 'outro' WHERE ID = 1");
    });
    // Still unfinished after 300 ms means the statement is waiting on the lock instead of failing
    // at once like semEspera.
    EXPECT_EQ(atualizacao.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    dono.Rollback();
    // With the lock gone the waiting UPDATE completes and reports one changed row. Calling get
    // before the Rollback would block this thread, the one that has to release the lock.
    EXPECT_EQ(atualizacao.get(), 1);
    comEspera->Close();
    semEspera->Close();
}

}  // namespace
}  // namespace tv
