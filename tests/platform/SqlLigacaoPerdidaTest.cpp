// A connection whose attachment the server dropped (killed through
// MON$ATTACHMENTS here; a server restart is tested with the connection
// factory) counts as closed, opens again, and never lets a transaction it
// lost pass for a live one.
#include <gtest/gtest.h>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"
#include "support/Contem.h"

namespace tv {
namespace {

using teste::BancoTeste;
using teste::Contem;
using teste::DerrubaAnexo;

// conexao is the connection whose attachment gets killed; banco's main connection stays up and
// reads what was really committed.
class SqlLigacaoPerdidaTest : public ::testing::Test {
protected:
    SqlLigacaoPerdidaTest() { banco.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"); }
    ~SqlLigacaoPerdidaTest() override { conexao->Close(); }

    // Uses the one query kept for the whole test, so a statement prepared on a lost attachment is
    // met again after the reopen.
    void Insere(int pId) {
        insercao.ParamByName("ID").AsInteger(pId);
        insercao.ExecSQL();
    }
    // Read through the other connection, so uncommitted rows do not show. LIST over no rows is
    // null, which COALESCE turns into "".
    std::string Ids() {
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("SELECT COALESCE(LIST(ID, ','), '') FROM (SELECT ID FROM T ORDER BY ID)");
        q.Open();
        return q.Fields(0).AsString();
    }

    BancoTeste banco;
    std::unique_ptr<TSQLConnection> conexao = banco.NovaConexao();
    TSQLQuery insercao{conexao.get()};
    void SetUp() override { insercao.SetSQL("INSERT INTO T (ID) VALUES (:ID)"); }
};

TEST_F(SqlLigacaoPerdidaTest, AStatementFailsOnceAndTheConnectionOpensAgain) {
    Insere(1);  // prepared on the attachment about to go
    TSQLQuery leitura(conexao.get());
    // Every pair of RDB$TYPES rows: far more than the client fetches at once, so the cursor is
    // still open when the attachment goes.
    leitura.SetSQL("SELECT A.RDB$TYPE FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    leitura.Open();
    EXPECT_TRUE(conexao->VerificaLigacao());
    DerrubaAnexo(*conexao);

    try {
        Insere(2);
        ADD_FAILURE() << "inseriu";
    } catch (const ESQLError& e) {
        EXPECT_TRUE(e.LigacaoPerdida()) << e.what();
        EXPECT_TRUE(Contem(e.what(), "connection shutdown")) << e.what();
    }
    EXPECT_FALSE(conexao->Connected());
    EXPECT_FALSE(conexao->InTransaction());
    EXPECT_FALSE(leitura.Active()) << "its queries are closed";
    EXPECT_FALSE(conexao->VerificaLigacao());
    // The loss is reported once as such; after that the connection is simply closed and does not
    // reopen by itself.
    EXPECT_THROW(Insere(3), EDatabaseError) << "closed until opened";

    conexao->Open();
    // No new SetSQL: the query must prepare its text again on the new attachment.
    Insere(4);
    EXPECT_EQ(insercao.RowsAffected(), 1);
    EXPECT_TRUE(conexao->VerificaLigacao());
    // 1 was committed before the loss; 2 and 3 failed and must not have been run later.
    EXPECT_EQ(Ids(), "1,4");
}

TEST_F(SqlLigacaoPerdidaTest, AnOpenCursorFailsToMoveOnWhenTheAttachmentDrops) {
    TSQLQuery leitura(conexao.get());
    leitura.SetSQL("SELECT A.RDB$TYPE FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    leitura.Open();
    DerrubaAnexo(*conexao);
    int lidas = 0;
    try {
        // Rows the client already holds may still be delivered, so the number read before the
        // error is not fixed; what matters is that the loop does not end through Eof.
        for (; !leitura.Eof(); leitura.Next()) ++lidas;
        ADD_FAILURE() << "leu " << lidas << " linhas até o fim";
    } catch (const ESQLError& e) {
        EXPECT_TRUE(e.LigacaoPerdida()) << e.what();
    }
    EXPECT_FALSE(leitura.Active());
    EXPECT_FALSE(conexao->Connected());
}

TEST_F(SqlLigacaoPerdidaTest, ALostTransactionFailsWithAClearErrorUntilItIsEnded) {
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma ? "Commit" : "Rollback");
        // The first pass leaves row 5 behind; both passes must start from an empty table.
        banco.Executa("DELETE FROM T");
        conexao->StartTransaction();
        Insere(1);
        DerrubaAnexo(*conexao);
        try {
            Insere(2);
            ADD_FAILURE() << "inseriu";
        } catch (const ESQLError& e) {
            EXPECT_TRUE(Contem(e.what(), "foi perdida durante a transação")) << e.what();
            EXPECT_TRUE(Contem(e.what(), "connection shutdown")) << e.what();
        }
        // Unlike a loss outside a transaction, the transaction still counts as open, so that the
        // caller has to end it.
        EXPECT_TRUE(conexao->InTransaction());
        // Brings back the attachment but not the transaction: work is refused until Commit or
        // Rollback.
        conexao->Open();
        // Never in an automatic transaction behind the caller's back.
        for (int i = 0; i < 2; ++i) {
            try {
                Insere(3);
                ADD_FAILURE() << "inseriu";
            } catch (const ESQLError& e) {
                EXPECT_TRUE(Contem(e.what(), "foi perdida durante a transação")) << e.what();
            }
        }
        EXPECT_THROW(conexao->StartTransaction(), EDatabaseError);
        if (confirma) {
            try {
                // Commit must raise, since row 1 is lost, yet it still ends the transaction.
                conexao->Commit();
                ADD_FAILURE() << "confirmou";
            } catch (const ESQLError& e) {
                EXPECT_TRUE(Contem(e.what(), "Nada foi confirmado")) << e.what();
            }
        } else {
            // Does not raise: the server has already undone the work, which is what a rollback
            // asks for.
            conexao->Rollback();
        }
        EXPECT_FALSE(conexao->InTransaction());
        EXPECT_EQ(Ids(), "") << "the server undid the work";
        // Once the lost transaction is ended, statements run and commit on their own again.
        Insere(5);
        EXPECT_EQ(Ids(), "5");
    }
}

}  // namespace
}  // namespace tv
