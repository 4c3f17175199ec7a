// The integration-key upkeep on a small ERP-like database: key tables with
// their three logging triggers, the log table MVINTEGGERAL and a stand-in
// for the ERP's PGRAVA_MVINTEGGERAL that simply records each call.
#include <gtest/gtest.h>

#include "TesteSobreBanco.h"
#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "schema/ConstraintDao.h"
#include "schema/IdentificadorSQL.h"

namespace tv {
namespace {

using Linhas = std::vector<std::string>;

// The range runs from pInicio up to but excluding pFim, so Lista("C", 0, 11, " INTEGER") declares
// eleven columns, C0 to C10.
std::string Lista(const std::string& pPrefixo, int pInicio, int pFim, const std::string& pTipo = "") {
    std::string texto;
    for (int i = pInicio; i < pFim; ++i) texto += (i > pInicio ? ", " : "") + pPrefixo + std::to_string(i) + pTipo;
    return texto;
}

// Starts each test with a CLIENTE table and a log filled mostly by its own triggers, in the state
// kept in logInicial. Tests call dao directly, then compare the log rows and the trigger sources
// with what they were or should have become. Log() reads without emptying, so a test that wants
// just new rows deletes the old ones itself.
class IntegracaoChavesTest : public ::testing::Test {
protected:
    // The order of these statements fixes the order of the log, since Log() sorts by ID; adding or
    // moving one means changing logInicial as well.
    IntegracaoChavesTest() {
        teste::CriaLogIntegracao(banco);
        CriaTabelaIntegrada("CLIENTE",
                            "ID INTEGER NOT NULL, EMPRESAID INTEGER DEFAULT 1 NOT NULL, NOME VARCHAR(40), "
                            "UF CHAR(2) DEFAULT 'SP'",
                            "ID");
        banco.Executa("INSERT INTO CLIENTE (ID, EMPRESAID, NOME, UF) VALUES (1, 10, 'ana', 'RJ')");
        // The doubled quote stores d'avila, used to check how quotes are treated in a key. UF is
        // given as an explicit null, which keeps the column's default from applying at the insert.
        banco.Executa("INSERT INTO CLIENTE (ID, EMPRESAID, NOME, UF) VALUES (2, 20, 'd''avila', NULL)");
        // The name does not change, but an update trigger fires for every updated row, which gives
        // the log its 'A' row for client 2.
        banco.Executa("UPDATE CLIENTE SET NOME = 'd''avila' WHERE ID = 2");
        banco.Executa("INSERT INTO CLIENTE (ID, EMPRESAID, NOME, UF) VALUES (3, 30, 'x', 'MG')");
        // Leaves an insert and a delete in the log for a client that can no longer be looked up.
        banco.Executa("DELETE FROM CLIENTE WHERE ID = 3");
        // Rows the upkeep must leave alone: another table's, and one whose
        // second key column is already filled.
        banco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0, CHAVE1) VALUES ('I', 'OUTRA', '1', '')");
        // The 99 differs from client 1's real EMPRESAID of 10, so an overwrite would show.
        banco.Executa("INSERT INTO MVINTEGGERAL (ACAO, TABELA, CHAVE0, CHAVE1) VALUES ('A', 'CLIENTE', '1', '99')");
    }

    // A table with its key and the three triggers the ERP gives it.
    void CriaTabelaIntegrada(const std::string& T, const std::string& pColunas, const std::string& pChave) {
        // The constraint is always named PK_ plus the table, and TrocaChave relies on that name.
        banco.Executa("CREATE TABLE " + T + " (" + pColunas + ", CONSTRAINT PK_" + T + " PRIMARY KEY (" + pChave + "))");
        const auto chave = ExigeListaIdentificadores(pChave);
        std::string novos, antigos;
        // Builds the ten key arguments, each with its leading comma. For the key "ID" novos is ",
        // NEW.ID" followed by nine empty texts.
        for (std::size_t i = 0; i < 10; ++i) {
            novos += ", " + (i < chave.size() ? "NEW." + chave[i] : std::string("''"));
            antigos += ", " + (i < chave.size() ? "OLD." + chave[i] : std::string("''"));
        }
        const auto gatilho = [&](const char* sufixo, const char* momento, const char* acao, const std::string& chaves) {
            banco.Executa("CREATE TRIGGER " + T + sufixo + " FOR " + T + " ACTIVE AFTER " + momento +
                          " POSITION 0 AS BEGIN EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('" + acao + "', '" + T + "'" +
                          chaves + "); END");
        };
        gatilho("_INC", "INSERT", "I", novos);
        gatilho("_ALT", "UPDATE", "A", novos);
        // A delete has no new record, so its trigger must take the key from OLD.
        gatilho("_EXC", "DELETE", "E", antigos);
    }

    // "ACAO|TABELA|CHAVE0|CHAVE1|CHAVE2" of each logged row, in order.
    Linhas Log() {
        // A null key is shown as '-' and an empty one as nothing, so the two can be told apart:
        // the triggers write empty texts, giving "I|CLIENTE|1||", while the hand-made rows leave
        // CHAVE2 null, giving "A|CLIENTE|1|99|-".
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("SELECT ACAO || '|' || TABELA || '|' || COALESCE(CHAVE0, '-') || '|' || COALESCE(CHAVE1, '-') || "
                 "'|' || COALESCE(CHAVE2, '-') FROM MVINTEGGERAL ORDER BY ID");
        q.Open();
        Linhas linhas;
        for (; !q.Eof(); q.Next()) linhas.push_back(q.Fields(0).AsString());
        return linhas;
    }
    // The source of every trigger of the table, by name.
    Linhas Fontes(const std::string& T) {
        // Sorting by name makes two results comparable even after the triggers were dropped and
        // created again. A table without triggers, or one that does not exist, gives an empty
        // list.
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("SELECT TRIM(RDB$TRIGGER_NAME) || ': ' || RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                 "WHERE RDB$RELATION_NAME = :T ORDER BY RDB$TRIGGER_NAME");
        q.ParamByName("T").AsString(T);
        q.Open();
        Linhas linhas;
        for (; !q.Eof(); q.Next()) linhas.push_back(q.Fields(0).AsString());
        return linhas;
    }
    std::string Fonte(const std::string& pTrigger) {
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :T");
        q.ParamByName("T").AsString(pTrigger);
        q.Open();
        // A missing trigger yields an empty text, so the comparison in the test fails with a
        // readable message.
        return q.IsEmpty() ? "" : q.Fields(0).AsString();
    }
    // What the caller does next: the key rebuilt with the new fields.
    void TrocaChave(const std::string& T, const std::string& pChave) {
        // The old constraint must go first: a table can have just one primary key, and the new one
        // takes the same name.
        banco.Executa("ALTER TABLE " + T + " DROP CONSTRAINT PK_" + T);
        banco.Executa("ALTER TABLE " + T + " ADD CONSTRAINT PK_" + T + " PRIMARY KEY (" + pChave + ")");
    }

    // Declared before dao, which is built from its connection; members are created in this order
    // and destroyed in reverse, so the database outlives the object using it.
    teste::BancoTeste banco;
    TConstraintDao dao{&banco.Conexao()};
    const Linhas logInicial{
        "I|CLIENTE|1||", "I|CLIENTE|2||", "A|CLIENTE|2||", "I|CLIENTE|3||", "E|CLIENTE|3||",
        "I|OUTRA|1||-",   "A|CLIENTE|1|99|-",
    };
};

TEST_F(IntegracaoChavesTest, TheNewKeyComesFromTheRecordedRowOrTheFieldsDefault) {
    // The expected results below are all derived from this state, so there is no point in going on
    // if it differs.
    ASSERT_EQ(Log(), logInicial);
    // Each case adds fields to the key ID and lists the whole log afterwards. The last two rows
    // are the same in every case, because one belongs to another table and the other already has a
    // second key. For "ID,EMPRESAID" the row "A|CLIENTE|2||" becomes "A|CLIENTE|2|20|", with 20
    // read from client 2.
    const struct {
        std::string chave;
        Linhas log;
    } casos[] = {
        // Client 3 is gone: its logged rows get the field's default.
        {"ID,EMPRESAID",
         {"I|CLIENTE|1|10|", "I|CLIENTE|2|20|", "A|CLIENTE|2|20|", "I|CLIENTE|3|1|", "E|CLIENTE|3|1|", "I|OUTRA|1||-",
          "A|CLIENTE|1|99|-"}},
        // Upper-cased, single quotes dropped; no default gives an empty key.
        {" id , nome ",
         {"I|CLIENTE|1|ANA|", "I|CLIENTE|2|DAVILA|", "A|CLIENTE|2|DAVILA|", "I|CLIENTE|3||", "E|CLIENTE|3||",
          "I|OUTRA|1||-", "A|CLIENTE|1|99|-"}},
        // An empty value takes the default too.
        {"ID,UF",
         {"I|CLIENTE|1|RJ|", "I|CLIENTE|2|SP|", "A|CLIENTE|2|SP|", "I|CLIENTE|3|SP|", "E|CLIENTE|3|SP|", "I|OUTRA|1||-",
          "A|CLIENTE|1|99|-"}},
        // A field that is not in the table is kept, not filled.
        {"ID,NAOEXISTE,EMPRESAID",
         {"I|CLIENTE|1||", "I|CLIENTE|2||", "A|CLIENTE|2||", "I|CLIENTE|3||", "E|CLIENTE|3||", "I|OUTRA|1||-",
          "A|CLIENTE|1|99|-"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.chave);
        // Each case runs in a transaction that is rolled back, so the next one starts from the
        // same log and the same triggers; in Firebird the rollback undoes DDL as well.
        banco.Conexao().StartTransaction();
        if (caso.chave == "ID,NAOEXISTE,EMPRESAID") {
            // The logged rows cannot be matched on a field the table lacks.
            EXPECT_THROW(dao.atualizaIntegracaoNovosCamposPK("CLIENTE", caso.chave), std::exception);
        } else {
            // The table name goes in lower case here and must still find the upper-case CLIENTE.
            dao.atualizaIntegracaoNovosCamposPK("cliente", caso.chave);
            EXPECT_EQ(Log(), caso.log);
        }
        banco.Conexao().Rollback();
        EXPECT_EQ(Log(), logInicial);
    }
}

TEST_F(IntegracaoChavesTest, RecreatedTriggersStoreTheNewKey) {
    const Linhas antes = Fontes("CLIENTE");
    dao.atualizaIntegracaoNovosCamposPK("CLIENTE", "ID,EMPRESAID");
    // The first %s is the action and the others are the record. Two fields and eight empty texts
    // make up the ten key arguments.
    const std::string chamada = "PGRAVA_MVINTEGGERAL('%s', 'CLIENTE', %s.ID, %s.EMPRESAID, '', '', '', '', '', '', '', ''); ";
    const auto Chamada = [&](const char* acao, const char* registro) {
        std::string texto = chamada;
        // The action has to be replaced first, since the loop after it turns every remaining %s
        // into NEW or OLD.
        texto.replace(texto.find("%s"), 2, acao);
        while (texto.find("%s") != std::string::npos) texto.replace(texto.find("%s"), 2, registro);
        return "AS\rBEGIN\r    EXECUTE PROCEDURE " + texto + "\rEND";
    };
    EXPECT_EQ(Fonte("CLIENTE_INC"), Chamada("I", "NEW"));
    EXPECT_EQ(Fonte("CLIENTE_ALT"), Chamada("A", "NEW"));
    EXPECT_EQ(Fonte("CLIENTE_EXC"), Chamada("E", "OLD"));
    EXPECT_NE(Fontes("CLIENTE"), antes);
    EXPECT_TRUE(dao.ExisteTrigger("CLIENTE_INC", "CLIENTE"));  // made by DDL, as before

    // The upkeep prepares the log and the triggers but leaves the constraint alone, so the test
    // rebuilds it here as a caller would.
    TrocaChave("CLIENTE", "ID,EMPRESAID");
    banco.Executa("DELETE FROM MVINTEGGERAL");
    banco.Executa("INSERT INTO CLIENTE (ID, EMPRESAID) VALUES (4, 40)");
    banco.Executa("UPDATE CLIENTE SET NOME = 'z' WHERE ID = 4");
    banco.Executa("DELETE FROM CLIENTE WHERE ID = 4");
    // Running one statement of each kind checks that the new triggers not only have the expected
    // text but also log both keys, the delete with the values of the row that is gone.
    EXPECT_EQ(Log(), (Linhas{"I|CLIENTE|4|40|", "A|CLIENTE|4|40|", "E|CLIENTE|4|40|"}));
}

TEST_F(IntegracaoChavesTest, NothingChangesWhenThereIsNothingToIntegrate) {
    // ID is the present key, so listing C0 to C10 behind it asks for eleven new fields.
    CriaTabelaIntegrada("LARGA", "ID INTEGER NOT NULL, " + Lista("C", 0, 11, " INTEGER"), "ID");
    banco.Executa("INSERT INTO LARGA (ID) VALUES (1)");
    // Apart from the inactive trigger, every case must leave things as they are: a missing
    // trigger, no new field, the same field in another case, an empty list, an unknown field or
    // table, or too many fields. An unknown field followed by a real one is different and throws,
    // as the first test shows.
    const struct {
        std::string tabela, chave, preparo;
    } casos[] = {
        {"CLIENTE", "ID,EMPRESAID", "DROP TRIGGER CLIENTE_EXC"},  // only two of the three triggers
        {"CLIENTE", "ID,EMPRESAID", "ALTER TRIGGER CLIENTE_ALT INACTIVE"},
        {"CLIENTE", "ID", ""},
        {"CLIENTE", "id", ""},
        {"CLIENTE", "", ""},
        {"CLIENTE", "ID,NAOEXISTE", ""},
        {"LARGA", "ID," + Lista("C", 0, 11), ""},  // more than ten new fields
        {"NAOEXISTE", "ID,EMPRESAID", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabela + " (" + caso.chave + ") " + caso.preparo);
        banco.Conexao().StartTransaction();
        if (!caso.preparo.empty()) banco.Executa(caso.preparo);
        // Taken after the preparation, so that the trigger it drops does not count as a change
        // made by the upkeep.
        const Linhas log = Log(), fontes = Fontes(caso.tabela);
        if (caso.preparo.find("INACTIVE") != std::string::npos) {
            // An inactive trigger still exists: the upkeep goes on.
            dao.atualizaIntegracaoNovosCamposPK(caso.tabela, caso.chave);
            EXPECT_NE(Log(), log);
        } else {
            dao.atualizaIntegracaoNovosCamposPK(caso.tabela, caso.chave);
            EXPECT_EQ(Log(), log);
            EXPECT_EQ(Fontes(caso.tabela), fontes);
        }
        // Also brings back the trigger that the preparation dropped or made inactive, which the
        // next cases need.
        banco.Conexao().Rollback();
    }
}

TEST_F(IntegracaoChavesTest, AlterationBodyFollowsTheTable) {
    // The name RENEWAL contains NEW, so producing the old record's call by replacing NEW with OLD
    // throughout the text would turn it into REOLDAL. The expected body below has OLD.RENEWAL
    // intact.
    CriaTabelaIntegrada("OCITENS", "ID INTEGER NOT NULL, RENEWAL INTEGER DEFAULT 0 NOT NULL", "ID");
    CriaTabelaIntegrada("PEDIDOC",
                        "ID INTEGER NOT NULL, EMPRESAID INTEGER DEFAULT 0 NOT NULL, FLAGINTEGRACAO CHAR(1), "
                        "CODCLIENTE INTEGER",
                        "ID");
    // The update trigger for this table refers to columns outside the key, such as TURNO and
    // CODIGOAGENTE, so they have to exist for the trigger to be created.
    CriaTabelaIntegrada("MVGERAL",
                        "CODEMPRESA INTEGER NOT NULL, CODPROD INTEGER DEFAULT 0 NOT NULL, CODGRADE INTEGER, "
                        "DT_MOVIMENTO DATE, TIPOAGENTE CHAR(1), CODIGOAGENTE INTEGER, TIPOMOV CHAR(1), "
                        "DOCUMENTO INTEGER, ID_ITEM INTEGER, TURNO CHAR(1)",
                        "CODEMPRESA");
    // Eight empty texts, which together with a key of two fields fill the ten arguments.
    const std::string vazios = ", '', '', '', '', '', '', '', ''); ";
    // Three tables get a body of their own. OCITENS logs a delete and an insert. PEDIDOC and
    // MVGERAL log nothing when the old or new marker is '%', and add a delete when the client or
    // agent changes. The delete of MVGERAL lists nine fixed columns and one empty text, whatever
    // key is passed, while its alteration uses the key from the call.
    const struct {
        std::string tabela, chave, corpo;
    } casos[] = {
        {"OCITENS", "ID,RENEWAL",
         "    EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('E', 'OCITENS', OLD.ID, OLD.RENEWAL" + vazios +
             "\r    EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('I', 'OCITENS', NEW.ID, NEW.RENEWAL" + vazios},
        {"PEDIDOC", "ID,EMPRESAID",
         "    IF ((OLD.FLAGINTEGRACAO <> '%') AND (NEW.FLAGINTEGRACAO <> '%')) THEN\r"
         "       BEGIN\r"
         "       IF ( OLD.CODCLIENTE <> NEW.CODCLIENTE ) THEN\r"
         "          EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('E', 'PEDIDOC', OLD.ID, OLD.EMPRESAID" + vazios + "\r"
         "       EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('A', 'PEDIDOC', NEW.ID, NEW.EMPRESAID" + vazios + "\r"
         "    END"},
        {"MVGERAL", "CODEMPRESA,CODPROD",
         "    IF ((OLD.TURNO <> '%') AND (NEW.TURNO <> '%')) THEN \r"
         "       BEGIN\r"
         "       IF (OLD.CODIGOAGENTE <> NEW.CODIGOAGENTE) THEN\r"
         "          EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('E', 'MVGERAL', OLD.CODEMPRESA, OLD.CODPROD, OLD.CODGRADE, "
         "OLD.DT_MOVIMENTO, OLD.TIPOAGENTE, OLD.CODIGOAGENTE, OLD.TIPOMOV, OLD.DOCUMENTO, OLD.ID_ITEM,''); \r"
         "       EXECUTE PROCEDURE PGRAVA_MVINTEGGERAL('A', 'MVGERAL', NEW.CODEMPRESA, NEW.CODPROD" + vazios + "\r"
         "    END"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabela);
        dao.atualizaIntegracaoNovosCamposPK(caso.tabela, caso.chave);
        // The carriage returns and the trailing blanks are part of the comparison, so a change of
        // layout in the generated source fails here too.
        EXPECT_EQ(Fonte(caso.tabela + "_ALT"), "AS\rBEGIN\r" + caso.corpo + "\rEND");
    }

    // An update of an order line is logged as the old key's delete and the
    // new key's insert, each with its own record's values.
    TrocaChave("OCITENS", "ID,RENEWAL");
    banco.Executa("INSERT INTO OCITENS (ID, RENEWAL) VALUES (1, 5)");
    // Drops the rows logged so far, including the insert just made, so that only the update is
    // compared.
    banco.Executa("DELETE FROM MVINTEGGERAL");
    banco.Executa("UPDATE OCITENS SET RENEWAL = 6 WHERE ID = 1");
    EXPECT_EQ(Log(), (Linhas{"E|OCITENS|1|5|", "I|OCITENS|1|6|"}));
}

TEST_F(IntegracaoChavesTest, AFailureRecreatingTriggersIsUndoneByTheCaller) {
    // An MVGERAL without the columns its update trigger refers to.
    CriaTabelaIntegrada("MVGERAL", "CODEMPRESA INTEGER NOT NULL, CODPROD INTEGER DEFAULT 0 NOT NULL", "CODEMPRESA");
    // Gives the log a row with an empty second key, so there is something for the upkeep to fill
    // and for the rollback to restore.
    banco.Executa("INSERT INTO MVGERAL (CODEMPRESA, CODPROD) VALUES (1, 2)");
    const Linhas log = Log(), fontes = Fontes("MVGERAL");
    // The caller owns this transaction, so the upkeep just throws and the caller decides to roll
    // back.
    banco.Conexao().StartTransaction();
    try {
        dao.atualizaIntegracaoNovosCamposPK("MVGERAL", "CODEMPRESA,CODPROD");
        ADD_FAILURE() << "recriou";
    } catch (const Exception& e) {
        const std::string inicio = "Falha ao atualizar as triggers do offline para a tabela MVGERAL:\r";
        // A result of 0 from rfind with start position 0 means that the message begins with this
        // text.
        EXPECT_EQ(std::string(e.what()).rfind(inicio, 0), 0u) << e.what();
        // The name of a missing column in the message shows that the server's own error is passed
        // on behind the fixed prefix.
        EXPECT_NE(std::string(e.what()).find("TURNO"), std::string::npos) << e.what();
    }
    banco.Conexao().Rollback();
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Fontes("MVGERAL"), fontes);
}

TEST_F(IntegracaoChavesTest, WithoutTheCallersTransactionAFailureLeavesNoTableWithoutTriggers) {
    CriaTabelaIntegrada("MVGERAL", "CODEMPRESA INTEGER NOT NULL, CODPROD INTEGER DEFAULT 0 NOT NULL", "CODEMPRESA");
    banco.Executa("INSERT INTO MVGERAL (CODEMPRESA, CODPROD) VALUES (1, 2)");
    const Linhas log = Log(), fontes = Fontes("MVGERAL");
    // The premise of this test: with no transaction open, the upkeep has to undo its own partial
    // work.
    ASSERT_FALSE(banco.Conexao().InTransaction());
    EXPECT_THROW(dao.atualizaIntegracaoNovosCamposPK("MVGERAL", "CODEMPRESA,CODPROD"), Exception);
    EXPECT_FALSE(banco.Conexao().InTransaction());
    // Both are compared, because a failure halfway could leave log keys filled in or a table
    // stripped of its old triggers.
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Fontes("MVGERAL"), fontes);

    // A success is committed.
    dao.atualizaIntegracaoNovosCamposPK("CLIENTE", "ID,EMPRESAID");
    EXPECT_FALSE(banco.Conexao().InTransaction());
    // A second connection sees just what was committed, so this proves the commit rather than the
    // work of the first connection.
    auto outra = banco.NovaConexao();
    TSQLQuery q(outra.get());
    q.SetSQL("SELECT COUNT(*) FROM MVINTEGGERAL WHERE TABELA = 'CLIENTE' AND CHAVE1 = '10'");
    q.Open();
    // Two logged rows belong to client 1, but the one already holding 99 keeps it, so a single row
    // has 10.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Close();
    outra->Close();
}

TEST_F(IntegracaoChavesTest, NamesOutOfFormAreRefusedBeforeAnyChange) {
    // The name and the list are put into SQL as text, so both must pass the identifier rules. The
    // cases are a second statement after the table, a closing bracket with a comment mark, an
    // empty item and a quoted value in place of a field.
    for (const auto& [tabela, chave] : std::vector<std::pair<std::string, std::string>>{
             {"CLIENTE; DROP TABLE MVINTEGGERAL", "ID,EMPRESAID"},
             {"CLIENTE", "ID,EMPRESAID) --"},
             {"CLIENTE", "ID,,EMPRESAID"},
             {"CLIENTE", "ID,EMPRESAID,'X'"},
         }) {
        // The exact type matters: it shows that the form of the name was refused, not that the
        // server rejected a statement already sent.
        EXPECT_THROW(dao.atualizaIntegracaoNovosCamposPK(tabela, chave), EIdentificadorSQL) << tabela << " " << chave;
    }
    // Checked once after the loop, since a change made by one of the refused calls would still be
    // visible here.
    EXPECT_EQ(Log(), logInicial);
}

}  // namespace
}  // namespace tv
