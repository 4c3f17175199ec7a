// A query's rows come from the server as the caller moves, its statement
// stays prepared while its text does, and the transactions around a cursor
// end when its rows do.
#include <gtest/gtest.h>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

using teste::BancoTeste;
using teste::Valor;

// The main connection, used by banco and q, is the one under test; outra only watches it through
// the monitoring tables. Table T starts with rows 1 to 5, named 'linha 1' to 'linha 5'.
class SqlCursorTest : public ::testing::Test {
protected:
    SqlCursorTest() {
        banco.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        banco.Executa("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 5) DO BEGIN "
                      "INSERT INTO T VALUES (:I, 'linha ' || :I); I = I + 1; END END");
        anexo = Valor(banco.Conexao(), "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    }
    ~SqlCursorTest() override { outra->Close(); }

    // What the server shows of the main connection, seen from another one.
    int TransacoesAbertas() {
        // Counted from outra so that the counting query's own transaction is not included.
        // Monitoring data is frozen for the transaction that reads it, so outra must not hold an
        // explicit transaction between calls.
        return std::stoi(Valor(*outra, "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = " + anexo));
    }
    // Ids of the main connection's prepared statements whose text contains pTrecho, joined by
    // commas, or "" for none. An unchanged id means the same statement was reused. This query
    // never finds itself, as it belongs to outra.
    std::string ComandosPreparados(const std::string& pTrecho) {
        TSQLQuery consulta(outra.get());
        consulta.SetSQL("SELECT MON$STATEMENT_ID FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = " + anexo +
                        " AND MON$SQL_TEXT CONTAINING :TRECHO ORDER BY 1");
        consulta.ParamByName("TRECHO").AsString(pTrecho);
        std::string ids;
        for (consulta.Open(); !consulta.Eof(); consulta.Next()) ids += (ids.empty() ? "" : ",") + consulta.Fields(0).AsString();
        return ids;
    }

    BancoTeste banco;
    // Declared after banco, which creates it, and therefore destroyed before it.
    std::unique_ptr<TSQLConnection> outra = banco.NovaConexao();
    std::string anexo;
    TSQLQuery q{&banco.Conexao()};
};

TEST_F(SqlCursorTest, ARowThatFailsOnlyRaisesWhenTheQueryReachesIt) {
    // Row 1 gives 10 / 2 = 5, row 2 gives 10 / 1 = 10, and row 3 divides by zero.
    q.SetSQL("SELECT ID, 10 / (3 - ID) AS X FROM T ORDER BY ID");
    q.Open();
    EXPECT_EQ(q.FieldByName("X").AsInteger(), 5);
    q.Next();
    EXPECT_EQ(q.FieldByName("X").AsInteger(), 10);
    // The failure of row 3 must neither show while row 2 is current nor pass for the end of the
    // rows.
    EXPECT_FALSE(q.Eof());
    try {
        q.Next();
        ADD_FAILURE() << "a linha 3 não falhou";
    } catch (const ESQLError& e) {
        EXPECT_NE(std::string(e.what()).find("divide by zero"), std::string::npos) << e.what();
    }
    // The error closes the query and ends its automatic transaction, with no Close from the
    // caller.
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(TransacoesAbertas(), 0);
}

TEST_F(SqlCursorTest, TheAutomaticTransactionLastsWhileRowsRemainToRead) {
    struct Caso {
        const char* nome;
        const char* sql;
        // With five rows, one Next leaves row 2 current and rows to read, so the transaction stays
        // open; the fifth Next passes the last row and ends it.
        int avancos;  // Next calls after Open; -1: Close
        int abertas;
    } casos[] = {
        {"linhas por ler", "SELECT ID FROM T ORDER BY ID", 1, 1},
        {"todas lidas", "SELECT ID FROM T ORDER BY ID", 5, 0},
        {"fechada antes do fim", "SELECT ID FROM T ORDER BY ID", -1, 0},
        {"uma linha só: o fim se sabe ao abrir", "SELECT COUNT(*) FROM T", 0, 0},
        {"nenhuma linha", "SELECT ID FROM T WHERE ID < 0", 0, 0},
    };
    for (const Caso& caso : casos) {
        q.SetSQL(caso.sql);
        q.Open();
        if (caso.avancos < 0) q.Close();
        for (int i = 0; i < caso.avancos; ++i) q.Next();
        EXPECT_EQ(TransacoesAbertas(), caso.abertas) << caso.nome;
        // Each case must start with no transaction left by the one before; for a case already
        // closed this changes nothing.
        q.Close();
    }
    EXPECT_EQ(TransacoesAbertas(), 0);
}

TEST_F(SqlCursorTest, EndingTheExplicitTransactionStopsTheReadWithoutLosingTheCurrentRow) {
    for (const bool confirma : {true, false}) {
        TSQLConnection& conexao = banco.Conexao();
        conexao.StartTransaction();
        q.SetSQL("SELECT ID, NOME FROM T ORDER BY ID");
        q.Open();
        TSQLQuery curta(&conexao);  // its end already seen when it opened
        curta.SetSQL("SELECT ID FROM T WHERE ID = 2");
        curta.Open();
        if (confirma)
            conexao.Commit();
        else
            conexao.Rollback();
        // The current row is still readable after its transaction has ended.
        EXPECT_EQ(q.FieldByName("NOME").AsString(), "linha 1") << confirma;
        // An error and not Eof, so that a read cut short cannot be taken for a complete one.
        EXPECT_THROW(q.Next(), EDatabaseError) << confirma;
        EXPECT_EQ(curta.Fields(0).AsInteger(), 2) << confirma;
        // curta had nothing left to fetch, so it reaches its end normally without the transaction.
        curta.Next();
        EXPECT_TRUE(curta.Eof()) << confirma;
        q.Open();  // outside the transaction now
        q.Next();
        EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2) << confirma;
        // Row 2 is current and three more are unread, so the automatic transaction lasts until
        // this Close.
        q.Close();
        EXPECT_EQ(TransacoesAbertas(), 0) << confirma;
    }
}

TEST_F(SqlCursorTest, AStatementIsPreparedOnceWhileItsTextDoesNotChange) {
    // The SQL comment is a mark by which ComandosPreparados finds this statement in the server's
    // list.
    q.SetSQL("UPDATE T SET NOME = :NOME WHERE ID = :ID /* preparado-1 */");
    std::string primeiro;
    for (int id = 1; id <= 3; ++id) {
        q.ParamByName("NOME").AsString("nova " + std::to_string(id));
        q.ParamByName("ID").AsInteger(id);
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
        const std::string ids = ComandosPreparados("preparado-1");
        if (primeiro.empty()) primeiro = ids;
        EXPECT_EQ(ids, primeiro) << "execução " << id;
    }
    // No comma means no second statement was prepared beside the first.
    EXPECT_EQ(primeiro.find(','), std::string::npos) << primeiro;
    q.SetSQL(q.SQL());  // the same text keeps it
    q.ParamByName("NOME").AsString("de novo");
    q.ParamByName("ID").AsInteger(4);
    q.ExecSQL();
    EXPECT_EQ(ComandosPreparados("preparado-1"), primeiro);

    q.SetSQL("SELECT NOME FROM T WHERE ID = 4 /* preparado-2 */");
    EXPECT_EQ(ComandosPreparados("preparado-1"), "") << "another text frees it";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "de novo");
    // Rows 1 to 3 come from the loop and row 4 from the run after SetSQL, so the reused statement
    // took new parameter values each time; row 5 was never touched.
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT LIST(NOME, '|') FROM (SELECT NOME FROM T ORDER BY ID)"),
              "nova 1|nova 2|nova 3|de novo|linha 5");
}

TEST_F(SqlCursorTest, DataDefinitionReleasesTheConnectionsIdleStatements) {
    banco.Executa("CREATE TABLE U (ID INTEGER)");
    TSQLQuery insercao(&banco.Conexao());
    insercao.SetSQL("INSERT INTO U SELECT ID FROM T WHERE ID > :ID");
    insercao.ParamByName("ID").AsInteger(2);
    insercao.ExecSQL();  // prepared and kept: Firebird counts it as a user of U
    // Would fail with the table in use if the idle insert were still prepared.
    banco.Executa("DROP TABLE U");
    EXPECT_EQ(insercao.RowsAffected(), 3) << "the count was taken before the statement was freed";
    // The query keeps its text, so it tries to prepare it again and fails because U is gone.
    EXPECT_THROW(insercao.ExecSQL(), ESQLError);
    banco.Executa("CREATE TABLE U (ID INTEGER)");
    // With U back, the same query works without a new SetSQL or parameter: ID is still 2, so rows
    // 3, 4 and 5 are copied.
    insercao.ExecSQL();
    EXPECT_EQ(insercao.RowsAffected(), 3);
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT COUNT(*) FROM U"), "3");
}

// More rows than the client asks the server for at a time.
TEST_F(SqlCursorTest, ExecuteDirectRunsASelectableBlockToTheEnd) {
    banco.Conexao().ExecuteDirect(
        "EXECUTE BLOCK RETURNS (I INTEGER) AS BEGIN I = 10; WHILE (I < 20010) DO BEGIN I = I + 1; "
        "INSERT INTO T VALUES (:I, 'bloco'); SUSPEND; END END");
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT COUNT(*) FROM T WHERE NOME = 'bloco'"), "20000");
    EXPECT_EQ(TransacoesAbertas(), 0);
}

}  // namespace
}  // namespace tv
