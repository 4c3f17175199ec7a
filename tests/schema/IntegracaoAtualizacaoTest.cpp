// The integration upkeep of the DDL primitives on a small ERP-like database:
// key tables with their three logging triggers, the log MVINTEGGERAL, a
// stand-in for the ERP's PGRAVA_MVINTEGGERAL that records each call, STRLEN,
// and the switch PARATLM.INTEGGERAL.
#include "PrimitivasFixture.h"

namespace tv::teste {

using ::testing::ElementsAre;

namespace {

// Counts from 0 up to but excluding pFim, with a comma before every item but the first. Lista("K",
// 11, " INTEGER") gives the column definitions "K0 INTEGER, ..., K10 INTEGER", and Lista("", 11)
// gives the bare values "0, 1, ..., 10".
std::string Lista(const std::string& pPrefixo, int pFim, const std::string& pSufixo = "") {
    std::string texto;
    for (int i = 0; i < pFim; ++i) texto += (i ? ", " : "") + pPrefixo + std::to_string(i) + pSufixo;
    return texto;
}

}  // namespace

// Gives every test a fresh set of integration objects. A test creates its tables, calls a
// primitive through vUtil, then changes rows with plain SQL and reads from Log() what the triggers
// recorded. Errors reported on the way are read from vErros or Titulos().
class IntegracaoAtualizacaoTest : public PrimitivasTeste {
protected:
    IntegracaoAtualizacaoTest() {
        CriaLogIntegracao(vBanco);
        // The reordering of old keys depends on this function: a test below drops it to make that
        // step fail.
        vBanco.Executa("CREATE FUNCTION STRLEN (S VARCHAR(60)) RETURNS INTEGER AS BEGIN RETURN CHAR_LENGTH(S); END");
        vBanco.Executa("CREATE TABLE PARATLM (INTEGGERAL INTEGER)");
        // The switch must be a single row, because a trigger below reads it with a scalar
        // subquery. It starts at 0, so a value of 1 seen later was set by the primitive under
        // test.
        vBanco.Executa("INSERT INTO PARATLM VALUES (0)");
    }

    // A table whose three ERP triggers log only its first column, as they
    // did before its key grew.
    void TabelaIntegrada(const std::string& T, const std::string& pColunas, const char* pSufixos = "_INC,_ALT,_EXC") {
        // The triggers made here log the action 'X' and the constant key 'velho', neither of which
        // a rewritten trigger produces, so a log row tells at once which kind of trigger wrote it.
        vBanco.Executa("CREATE TABLE " + T + " (" + pColunas + ")");
        const std::string sufixos = pSufixos;
        // A trigger is created when its suffix occurs in pSufixos; passing "_INC" leaves the table
        // with the insert trigger alone.
        const std::pair<const char*, const char*> gatilhos[] = {{"_INC", "INSERT"}, {"_ALT", "UPDATE"}, {"_EXC", "DELETE"}};
        for (const auto& [sufixo, momento] : gatilhos)
            if (sufixos.find(sufixo) != std::string::npos)
                vBanco.Executa("CREATE TRIGGER " + T + sufixo + " FOR " + T + " ACTIVE AFTER " + momento +
                               " POSITION 0 AS BEGIN EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('X', '" + T +
                               "', 'velho', '', '', '', '', '', '', '', '', ''); END");
    }
    // "ACAO|TABELA|CHAVE0|CHAVE1|..." of each logged row, in order, up to
    // the last non-empty key.
    std::vector<std::string> Log() {
        // Reading also empties the log, so a second call returns just what was logged since the
        // first.
        std::vector<std::string> linhas;
        std::string chaves;
        // COALESCE is needed because joining a null with || makes the whole text null, and one
        // unused key would then wipe out the line.
        for (int i = 0; i < 10; ++i) chaves += " || COALESCE(CHAVE" + std::to_string(i) + ", '') || '|'";
        // Ten keys leave a run of bars behind the last filled one. The loop drops bars while the
        // text ends in two of them, so "I|CLIENTE|1|10||||||||" + "|" shrinks to
        // "I|CLIENTE|1|10|".
        for (std::string linha : Coluna("SELECT ACAO || '|' || TABELA || '|'" + chaves + " FROM MVINTEGGERAL ORDER BY ID")) {
            while (linha.size() > 1 && linha.back() == '|' && linha[linha.size() - 2] == '|') linha.pop_back();
            linhas.push_back(linha);
        }
        vBanco.Executa("DELETE FROM MVINTEGGERAL");
        return linhas;
    }
};

TEST_F(IntegracaoAtualizacaoTest, TriggersRewrittenWithTheKeyAndTextsInSingleQuotes) {
    TabelaIntegrada("CLIENTE", "ID INTEGER NOT NULL, EMPRESAID INTEGER NOT NULL, NOME VARCHAR(20)");
    vUtil.AtualizaTriggersOffline("CLIENTE", "ID, EMPRESAID");
    vBanco.Executa("INSERT INTO CLIENTE VALUES (1, 10, 'ana')");
    vBanco.Executa("UPDATE CLIENTE SET NOME = 'bia'");
    vBanco.Executa("DELETE FROM CLIENTE");
    EXPECT_THAT(Log(), ElementsAre("I|CLIENTE|1|10|", "A|CLIENTE|1|10|", "E|CLIENTE|1|10|"));
    // The source is compared character by character, including the carriage returns between lines.
    // The two fields take the first two of the ten key arguments and eight empty texts fill the
    // rest.
    EXPECT_EQ(Valor("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'CLIENTE_INC'"),
              "as \rBEGIN\rEXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('I', 'CLIENTE', NEW.ID, NEW.EMPRESAID, '', '', '', "
              "'', '', '', '', ''); \rEND");
    EXPECT_TRUE(vErros.empty());
    // The call must finish its own transaction, whether it succeeds or, as tested further down,
    // fails.
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
}

TEST_F(IntegracaoAtualizacaoTest, TheAlterationsBodyFollowsTheTable) {
    TabelaIntegrada("OCITENS", "ID INTEGER NOT NULL, ITEM INTEGER NOT NULL");
    TabelaIntegrada("PEDIDOC", "ID INTEGER NOT NULL, FLAGINTEGRACAO VARCHAR(1), CODCLIENTE INTEGER");
    // The rows go in before the triggers are rewritten, so these inserts are logged by the old
    // triggers.
    vBanco.Executa("INSERT INTO OCITENS VALUES (1, 1)");
    vBanco.Executa("INSERT INTO PEDIDOC VALUES (5, 'N', 7)");
    vUtil.AtualizaTriggersOffline("OCITENS", "ID,ITEM");
    vUtil.AtualizaTriggersOffline("PEDIDOC", "ID");
    // Called for its side effect: it throws away the rows logged by the setup inserts.
    Log();

    vBanco.Executa("UPDATE OCITENS SET ITEM = 2");
    // For this table an update is logged as a delete of the old key followed by an insert of the
    // new one, so a change of ITEM from 1 to 2 leaves no stale key behind.
    EXPECT_THAT(Log(), ElementsAre("E|OCITENS|1|1|", "I|OCITENS|1|2|"));
    vBanco.Executa("UPDATE PEDIDOC SET FLAGINTEGRACAO = 'S'");
    EXPECT_THAT(Log(), ElementsAre("A|PEDIDOC|5|"));
    vBanco.Executa("UPDATE PEDIDOC SET CODCLIENTE = 8");
    // A changed client logs a delete before the alteration, whereas the flag change above logged
    // the alteration alone.
    EXPECT_THAT(Log(), ElementsAre("E|PEDIDOC|5|", "A|PEDIDOC|5|"));
    // A '%' in the flag silences the trigger. The first update has it just in the new record and
    // the second in both old and new, and neither is logged.
    vBanco.Executa("UPDATE PEDIDOC SET FLAGINTEGRACAO = '%'");
    vBanco.Executa("UPDATE PEDIDOC SET CODCLIENTE = 9");
    EXPECT_THAT(Log(), ElementsAre());
    EXPECT_TRUE(vErros.empty());
}

TEST_F(IntegracaoAtualizacaoTest, AnEmptyListDoesNothingAndMoreThanTenKeysUseTheFirstTen) {
    TabelaIntegrada("LARGA", Lista("K", 11, " INTEGER") + ", ID INTEGER");
    // A list with nothing but a comma and blanks counts as empty here: no transaction stays open
    // and the old trigger still answers with 'X' and 'velho'.
    vUtil.AtualizaTriggersOffline("LARGA", " , ");
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
    vBanco.Executa("INSERT INTO LARGA (ID) VALUES (1)");
    EXPECT_THAT(Log(), ElementsAre("X|LARGA|velho|"));

    vUtil.AtualizaTriggersOffline("LARGA", Lista("K", 11));
    // K0 to K10 receive 0 to 10 and ID receives 2. The eleventh key, with value 10, is missing
    // from the log because the procedure takes ten.
    vBanco.Executa("INSERT INTO LARGA VALUES (" + Lista("", 11) + ", 2)");
    EXPECT_THAT(Log(), ElementsAre("I|LARGA|0|1|2|3|4|5|6|7|8|9|"));
}

TEST_F(IntegracaoAtualizacaoTest, OnlyTheExistingTriggersAreRewritten) {
    TabelaIntegrada("PARCIAL", "ID INTEGER NOT NULL", "_INC");
    vUtil.AtualizaTriggersOffline("PARCIAL", "ID");
    // The missing update and delete triggers must not be created as a by-product of the rewrite.
    EXPECT_EQ(Coluna("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'PARCIAL'"),
              std::vector<std::string>{"PARCIAL_INC"});
    vBanco.Executa("INSERT INTO PARCIAL VALUES (3)");
    EXPECT_THAT(Log(), ElementsAre("I|PARCIAL|3|"));
}

TEST_F(IntegracaoAtualizacaoTest, TheOldKeysSequenceOfTheEndsIsRun) {
    // This table has no triggers at all, which shows that the reordering of logged keys does not
    // depend on them.
    vBanco.Executa("CREATE TABLE ENCERRA (A INTEGER)");
    vBanco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0, CHAVE1, CHAVE2) VALUES ('I', 'ENCERRA', 'AAAA', 'BBBBBB', 'CC')");
    vBanco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0, CHAVE1, CHAVE2) VALUES ('I', 'ENCERRA', 'CC', 'AAAA', 'BBBBBB')");
    vBanco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0, CHAVE1, CHAVE2) VALUES ('I', 'OUTRA', 'AAAA', 'BBBBBB', 'CC')");
    vUtil.AtualizaTriggersOffline("ENCERRA", "A");
    // The first row's AAAA, BBBBBB, CC becomes CC, AAAA, BBBBBB. The second already has that order
    // and stays, so running the upkeep again does no harm to it, and the same values under OUTRA
    // are untouched.
    EXPECT_THAT(Log(), ElementsAre("I|ENCERRA|CC|AAAA|BBBBBB|", "I|ENCERRA|CC|AAAA|BBBBBB|", "I|OUTRA|AAAA|BBBBBB|CC|"));
    EXPECT_TRUE(vErros.empty());
}

TEST_F(IntegracaoAtualizacaoTest, AFailingKeySequenceIsReportedWithTheTable) {
    vBanco.Executa("DROP FUNCTION STRLEN");
    vBanco.Executa("CREATE TABLE VENDPDV (A INTEGER)");
    EXPECT_ANY_THROW(vUtil.AtualizaTriggersOffline("VENDPDV", "A"));
    // The failure is reported twice, first by the inner step with the table's name and then by the
    // outer method, and the exception still reaches the caller.
    EXPECT_THAT(Titulos(), ElementsAre("Falha ao atualizar sequencia VENDPDV na MVINTEGGERAL.", "AtualizaTriggersOffline"));
    EXPECT_THAT(vErros.back().second, ::testing::StartsWith("Erro ao atualizar triggers o Offline: "));
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
}

TEST_F(IntegracaoAtualizacaoTest, TheIntegrationKeyIsOnDuringTheDataChanges) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, INTEG INTEGER)");
    // The trigger copies the switch into the new row, which keeps a trace of its value at the
    // moment of the insert: 1 in the row and 0 in PARATLM afterwards prove it was on just for the
    // change.
    vBanco.Executa("CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.INTEG = (SELECT INTEGGERAL FROM PARATLM); END");
    EXPECT_TRUE(vUtil.fbAtualizaDados("I", "T", "ID", "1"));
    EXPECT_EQ(Valor("SELECT INTEG FROM T"), "1");
    EXPECT_EQ(Valor("SELECT INTEGGERAL FROM PARATLM"), "0");
}

TEST_F(IntegracaoAtualizacaoTest, AFailingChangeTurnsTheTriggersBackOnAndTheKeyOff) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER)");
    vBanco.Executa("INSERT INTO T VALUES (1)");
    vBanco.Executa("CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN END");
    // The text 'abc' cannot become an INTEGER, so the update fails after the table was given a
    // trigger whose state can be checked.
    EXPECT_ANY_THROW(vUtil.fbAtualizaDados("A", "T", "ID = 'abc'", ""));
    EXPECT_THAT(Titulos(), ElementsAre("fbAtualizaDados/UPDATE TAB:T", "fbAtualizaDados:T"));
    // RDB$TRIGGER_INACTIVE is 0 for an active trigger.
    EXPECT_EQ(Valor("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'T_BU'"), "0");
    EXPECT_EQ(Valor("SELECT INTEGGERAL FROM PARATLM"), "0");
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
}

TEST_F(IntegracaoAtualizacaoTest, AGrowingPrimaryKeyCompletesTheLogAndRewritesTheTriggers) {
    TabelaIntegrada("CLIENTE", "ID INTEGER NOT NULL, EMPRESAID INTEGER DEFAULT 1 NOT NULL, NOME VARCHAR(20)");
    vBanco.Executa("ALTER TABLE CLIENTE ADD CONSTRAINT PK_CLIENTE PRIMARY KEY (ID)");
    vBanco.Executa("INSERT INTO CLIENTE VALUES (1, 10, 'ana')");
    // Removes the 'X' row that the setup insert logged, so that the log holds just the two
    // hand-made rows below.
    vBanco.Executa("DELETE FROM MVINTEGGERAL");
    vBanco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0) VALUES ('I', 'CLIENTE', '1')");
    vBanco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0) VALUES ('E', 'CLIENTE', '2')");

    // Client 1 still exists and supplies its EMPRESAID, 10; client 2 was never inserted, so its
    // logged row can get only the column's default, 1.
    EXPECT_TRUE(vUtil.fbAtualizaEstruturaConstraint("PK", "PK_CLIENTE", "ID,EMPRESAID", "CLIENTE", "", ""));

    EXPECT_TRUE(vUtil.ComparaCamposPK("PK_CLIENTE", "ID,EMPRESAID"));
    // A logged row gets the new key's value from its row, or the default.
    EXPECT_THAT(Log(), ElementsAre("I|CLIENTE|1|10|", "E|CLIENTE|2|1|"));
    // An insert after the change shows that the triggers were rewritten too, not just the existing
    // log rows completed.
    vBanco.Executa("INSERT INTO CLIENTE VALUES (2, 20, 'bia')");
    EXPECT_THAT(Log(), ElementsAre("I|CLIENTE|2|20|"));
    EXPECT_TRUE(vErros.empty());
}

}  // namespace tv::teste
