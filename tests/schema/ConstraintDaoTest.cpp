/*
 * Runs the constraint DAO against a real Firebird database: it reads a table's primary key, finds
 * constraints and triggers by name, and creates and drops constraints. The fixture builds the same
 * small tables before each test, so a test may change them freely. Results are checked through the
 * DAO's own lookups and through the server, which must accept or refuse sample inserts. Failures
 * are recognised by the start of their message: a phrase for the operation, a carriage return,
 * then the reason.
 */
#include "schema/ConstraintDao.h"

#include <gtest/gtest.h>

#include "platform/SqlConexao.h"
#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

using Nomes = std::vector<std::string>;

// A small database with every kind of constraint Firebird keeps.
class ConstraintDaoTest : public ::testing::Test {
protected:
    // EMPRESA has to be created before ITEM, whose foreign key refers to it.
    ConstraintDaoTest() {
        banco.Executa(
            "CREATE TABLE EMPRESA (ID INTEGER NOT NULL, CODIGO INTEGER NOT NULL, NOME VARCHAR(40) NOT NULL, "
            "CONSTRAINT PK_EMPRESA PRIMARY KEY (ID), CONSTRAINT UNQ_EMPRESA_NOME UNIQUE (NOME))");
        // Key order differs from column order.
        banco.Executa(
            "CREATE TABLE ITEM (EMPRESA INTEGER NOT NULL, NUMERO INTEGER NOT NULL, SEQ INTEGER NOT NULL, "
            "VALOR NUMERIC(9,2), CONSTRAINT PK_ITEM PRIMARY KEY (EMPRESA, SEQ, NUMERO), "
            "CONSTRAINT FK_ITEM_EMPRESA FOREIGN KEY (EMPRESA) REFERENCES EMPRESA (ID), "
            "CONSTRAINT CK_ITEM_VALOR CHECK (VALOR >= 0))");
        // The table without a key: lookups on it must give null, and tests add keys to it. TEXTO
        // is NOT NULL because Firebird demands that of a primary key column.
        banco.Executa("CREATE TABLE NOTAS (TEXTO VARCHAR(10) NOT NULL, NUMERO INTEGER)");
        banco.Executa("CREATE TABLE SEMNOME (ID INTEGER NOT NULL PRIMARY KEY)");
        banco.Executa("CREATE TRIGGER EMPRESA_BI FOR EMPRESA ACTIVE BEFORE INSERT POSITION 0 AS BEGIN END");
    }
    // Only ESQLError counts as a refusal by the server; an exception of another type leaves here
    // and fails the test.
    bool Executou(const std::string& pSQL) {
        try {
            banco.Executa(pSQL);
            return true;
        } catch (const ESQLError&) {
            return false;
        }
    }
    // The text of the exception pAcao raises; "" when it raises none.
    template <class F>
    static std::string Erro(F pAcao) {
        try {
            pAcao();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Must stay declared before dao, whose initializer takes the address of this database's
    // connection.
    teste::BancoTeste banco;
    TConstraintDao dao{&banco.Conexao()};
};

// The type asked for is only echoed in Tipo(); the constraint found is the primary key even when a
// check is requested. ITEM declares its columns as EMPRESA, NUMERO, SEQ but its key as EMPRESA,
// SEQ, NUMERO, so a lookup sorted by column position would fail here.
TEST_F(ConstraintDaoTest, ReadsThePrimaryKeyInKeyOrderWhateverTheTypeAskedFor) {
    const struct {
        std::string tabela;
        TpConstraint tipo;
        std::string nome;
        Nomes campos;
    } casos[] = {
        {"EMPRESA", TpConstraint::tpPrimaryKey, "PK_EMPRESA", {"ID"}},
        {"item", TpConstraint::tpForeingKey, "PK_ITEM", {"EMPRESA", "SEQ", "NUMERO"}},
        {"Item", TpConstraint::tpCheck, "PK_ITEM", {"EMPRESA", "SEQ", "NUMERO"}},
    };
    for (const auto& caso : casos) {
        const auto c = dao.getConstraint(caso.tabela, caso.tipo);
        ASSERT_NE(c, nullptr) << caso.tabela;
        EXPECT_EQ(c->Tipo(), caso.tipo);
        EXPECT_EQ(c->Nome(), caso.nome);
        EXPECT_EQ(c->CamposLista(), caso.campos);
    }
    // An unnamed key is named by its index.
    const auto semNome = dao.getConstraint("SEMNOME", TpConstraint::tpPrimaryKey);
    ASSERT_NE(semNome, nullptr);
    // Firebird picks the number that follows this prefix, so only the start of the name is
    // compared.
    EXPECT_EQ(semNome->Nome().rfind("RDB$PRIMARY", 0), 0u) << semNome->Nome();

    // TEXTO is NOT NULL, yet asking for tpNotNull still gives null, since NOTAS has no primary
    // key.
    for (const auto tipo : {TpConstraint::tpPrimaryKey, TpConstraint::tpUniqueKey, TpConstraint::tpNotNull})
        EXPECT_EQ(dao.getConstraint("NOTAS", tipo), nullptr);
    // The last name must be searched for as plain text. Pasted into the query, its quotes would
    // end the literal and the OR would match rows of other tables.
    for (const char* tabela : {"NAOEXISTE", "", "EMPRESA' OR '1'='1"})
        EXPECT_EQ(dao.getConstraint(tabela, TpConstraint::tpPrimaryKey), nullptr) << tabela;
}

TEST_F(ConstraintDaoTest, ExistsByNameInAnyTable) {
    for (const char* nome : {"PK_EMPRESA", "pk_item", "FK_ITEM_EMPRESA", "UNQ_EMPRESA_NOME", "Ck_Item_Valor"})
        EXPECT_TRUE(dao.Existe(nome)) << nome;
    for (const char* nome : {"PK_NOTAS", "", "X' OR '1'='1"}) EXPECT_FALSE(dao.Existe(nome)) << nome;
}

TEST_F(ConstraintDaoTest, CreatesConstraintsTheServerEnforces) {
    // Names may come in lower case or with blanks around them: " texto " is read back below as
    // TEXTO. For a check, the third argument is the condition instead of a field list.
    dao.criaConstraint("empresa", "unq_empresa_codigo", "codigo", TpConstraint::tpUniqueKey);
    dao.criaConstraint("NOTAS", "PK_NOTAS", " texto ", TpConstraint::tpPrimaryKey);
    dao.criaConstraint("EMPRESA", "CK_EMPRESA_CODIGO", "codigo > 0 AND nome <> 'x''y'", TpConstraint::tpCheck);
    dao.criaConstraint("ITEM", "UNQ_ITEM", "NUMERO, SEQ", TpConstraint::tpUniqueKey);

    EXPECT_TRUE(dao.Existe("UNQ_EMPRESA_CODIGO"));
    const auto pk = dao.getConstraint("NOTAS", TpConstraint::tpPrimaryKey);
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->Nome(), "PK_NOTAS");
    EXPECT_EQ(pk->Campos(), "TEXTO");

    // Each refused row breaks one rule only: ID 2 repeats CODIGO 7, ID 3 has CODIGO 0, ID 4 has
    // the forbidden name. The condition was written with 'x''y' but refuses 'X''Y', so callers
    // can't count on the case of its literals. ID 5 may use CODIGO 9 because row 4 was never
    // stored.
    EXPECT_TRUE(Executou("INSERT INTO EMPRESA (ID, CODIGO, NOME) VALUES (1, 7, 'A')"));
    EXPECT_FALSE(Executou("INSERT INTO EMPRESA (ID, CODIGO, NOME) VALUES (2, 7, 'B')"));  // unique
    EXPECT_FALSE(Executou("INSERT INTO EMPRESA (ID, CODIGO, NOME) VALUES (3, 0, 'C')"));  // check
    EXPECT_FALSE(Executou("INSERT INTO EMPRESA (ID, CODIGO, NOME) VALUES (4, 9, 'X''Y')"));  // check
    EXPECT_TRUE(Executou("INSERT INTO EMPRESA (ID, CODIGO, NOME) VALUES (5, 9, 'D')"));
}

TEST_F(ConstraintDaoTest, CreationFailuresCarryThePhraseAndTheReason) {
    // With tpNenhum there is no SQL word to put in the phrase, hence the two blanks before C1. In
    // the conditions, counting parentheses is not enough: "NUMERO > 0), ADD X INTEGER, CHECK (1 =
    // 1" has one of each, but closes before it opens. A "--" would comment out whatever follows
    // the condition in the statement.
    const struct {
        std::string tabela, nome, campos;
        TpConstraint tipo;
        std::string inicio;  // start of the message
    } casos[] = {
        {"ITEM", "C1", "EMPRESA", TpConstraint::tpNenhum,
         "Erro ao adicionar  C1 na tabela ITEM\rTipo de constraint não definido."},
        // Firebird takes neither without more than a field list.
        {"ITEM", "FK_X", "EMPRESA", TpConstraint::tpForeingKey, "Erro ao adicionar FOREIGN KEY FK_X na tabela ITEM\r"},
        {"ITEM", "NN_X", "VALOR", TpConstraint::tpNotNull, "Erro ao adicionar NOT NULL NN_X na tabela ITEM\r"},
        {"EMPRESA", "PK_EMPRESA", "ID", TpConstraint::tpPrimaryKey,
         "Erro ao adicionar PRIMARY KEY PK_EMPRESA na tabela EMPRESA\r"},
        {"NOTAS", "UNQ_X", "NAOEXISTE", TpConstraint::tpUniqueKey, "Erro ao adicionar UNIQUE UNQ_X na tabela NOTAS\r"},
        // Outside text that would change the statement is refused before it runs.
        {"NOTAS; DROP TABLE ITEM", "U1", "TEXTO", TpConstraint::tpUniqueKey,
         "Erro ao adicionar UNIQUE U1 na tabela NOTAS; DROP TABLE ITEM\rNome inválido"},
        {"NOTAS", "U1 UNIQUE (NUMERO), ADD CONSTRAINT U2", "TEXTO", TpConstraint::tpUniqueKey,
         "Erro ao adicionar UNIQUE U1 UNIQUE (NUMERO), ADD CONSTRAINT U2 na tabela NOTAS\rNome inválido"},
        {"NOTAS", "U1", "TEXTO), ADD X INTEGER, UNIQUE (NUMERO", TpConstraint::tpUniqueKey,
         "Erro ao adicionar UNIQUE U1 na tabela NOTAS\rNome inválido"},
        {"NOTAS", "CK1", "NUMERO > 0), ADD X INTEGER, CHECK (1 = 1", TpConstraint::tpCheck,
         "Erro ao adicionar CHECK CK1 na tabela NOTAS\rCondição inválida"},
        {"NOTAS", "CK1", "NUMERO > 0 --", TpConstraint::tpCheck, "Erro ao adicionar CHECK CK1 na tabela NOTAS\rCondição"},
        {"NOTAS", "CK1", "(NUMERO > 0", TpConstraint::tpCheck, "Erro ao adicionar CHECK CK1 na tabela NOTAS\rCondição"},
    };
    for (const auto& caso : casos) {
        const std::string erro = Erro([&] { dao.criaConstraint(caso.tabela, caso.nome, caso.campos, caso.tipo); });
        EXPECT_EQ(erro.rfind(caso.inicio, 0), 0u) << erro;
        EXPECT_GT(erro.size(), caso.inicio.size() - 1) << erro;
    }
    // Nothing of the refused statements reached the table.
    TSQLQuery q(&banco.Conexao());
    // NOTAS starts with TEXTO and NUMERO; an ADD X INTEGER that got through would make the count
    // 3.
    q.SetSQL("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'NOTAS'");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_EQ(dao.getConstraint("NOTAS", TpConstraint::tpPrimaryKey), nullptr);
    EXPECT_FALSE(dao.Existe("U1"));
    EXPECT_FALSE(dao.Existe("CK1"));
}

TEST_F(ConstraintDaoTest, DeletesOnlyWhatExists) {
    dao.Deletar("item", "ck_item_valor");
    EXPECT_FALSE(dao.Existe("CK_ITEM_VALOR"));
    // ITEM's foreign key still applies, so the parent row goes in first. Then only the dropped
    // check could have refused the value -5.
    EXPECT_TRUE(Executou("INSERT INTO EMPRESA (ID, CODIGO, NOME) VALUES (1, 1, 'A')"));
    EXPECT_TRUE(Executou("INSERT INTO ITEM (EMPRESA, NUMERO, SEQ, VALOR) VALUES (1, 1, 1, -5)"));

    // Dropping a name that doesn't exist is silently accepted.
    EXPECT_EQ(Erro([&] { dao.Deletar("ITEM", "NAOEXISTE"); }), "");

    // PK_EMPRESA exists, but on another table. The existence lookup goes by name alone, so it
    // doesn't stop the drop, which then fails for NOTAS.
    const struct {
        std::string tabela, nome, inicio;
    } falhas[] = {
        {"NOTAS", "PK_EMPRESA", "Não foi possível deletar constraint PK_EMPRESA da tabela NOTAS.\r"},
        {"ITEM", "FK_ITEM_EMPRESA; DROP TABLE NOTAS",
         "Não foi possível deletar constraint FK_ITEM_EMPRESA; DROP TABLE NOTAS da tabela ITEM.\rNome inválido"},
    };
    for (const auto& falha : falhas) {
        const std::string erro = Erro([&] { dao.Deletar(falha.tabela, falha.nome); });
        EXPECT_EQ(erro.rfind(falha.inicio, 0), 0u) << erro;
    }
    EXPECT_TRUE(dao.Existe("PK_EMPRESA"));
    EXPECT_TRUE(dao.Existe("FK_ITEM_EMPRESA"));
}

// The DAO must not commit while the caller's transaction is open, or the rollback below could not
// bring the foreign key back. Its lookups use the same connection, so they already see the
// uncommitted changes.
TEST_F(ConstraintDaoTest, ChangesJoinTheTransactionTheCallerOpened) {
    banco.Conexao().StartTransaction();
    dao.Deletar("ITEM", "FK_ITEM_EMPRESA");
    dao.criaConstraint("NOTAS", "PK_NOTAS", "TEXTO", TpConstraint::tpPrimaryKey);
    EXPECT_FALSE(dao.Existe("FK_ITEM_EMPRESA"));
    EXPECT_TRUE(dao.Existe("PK_NOTAS"));
    banco.Conexao().Rollback();
    EXPECT_TRUE(dao.Existe("FK_ITEM_EMPRESA"));
    EXPECT_FALSE(dao.Existe("PK_NOTAS"));
}

TEST_F(ConstraintDaoTest, TriggerMadeByDDLOnTheRightTable) {
    // Name and table must both match, each in any case.
    EXPECT_TRUE(dao.ExisteTrigger("EMPRESA_BI", "EMPRESA"));
    EXPECT_TRUE(dao.ExisteTrigger("empresa_bi", "Empresa"));
    EXPECT_FALSE(dao.ExisteTrigger("EMPRESA_BI", "ITEM"));
    EXPECT_FALSE(dao.ExisteTrigger("EMPRESA_AI", "EMPRESA"));
    EXPECT_FALSE(dao.ExisteTrigger("EMPRESA_BI' OR '1'='1", "EMPRESA"));
}

TEST_F(ConstraintDaoTest, AClosedConnectionGivesThePhraseOfEachOperation) {
    banco.Conexao().Close();
    // Deletar looks the constraint up first, so its message holds two phrases: its own, then the
    // one from Existe. Names appear as the caller spelled them.
    const std::pair<std::string, std::function<void()>> casos[] = {
        {"Erro ao obter constraint da tabela empresa.\r", [&] { dao.getConstraint("empresa", TpConstraint::tpPrimaryKey); }},
        {"Erro ao pesquisar existência da PK pk_empresa.\r", [&] { dao.Existe("pk_empresa"); }},
        {"Não foi possível deletar constraint PK_EMPRESA da tabela EMPRESA.\rErro ao pesquisar existência da PK "
         "PK_EMPRESA.\r",
         [&] { dao.Deletar("EMPRESA", "PK_EMPRESA"); }},
    };
    for (const auto& [inicio, acao] : casos) {
        const std::string erro = Erro(acao);
        EXPECT_EQ(erro.rfind(inicio, 0), 0u) << erro;
        // Strictly longer, because the reason must follow the phrase.
        EXPECT_GT(erro.size(), inicio.size()) << erro;
    }
    // ExisteTrigger adds no phrase; the database error reaches the caller with its own type.
    EXPECT_THROW(dao.ExisteTrigger("EMPRESA_BI", "EMPRESA"), EDatabaseError);
}

}  // namespace
}  // namespace tv
