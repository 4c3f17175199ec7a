// The other DDL primitives on a real database: existence checks,
// generators, triggers, data changes, value, domain and script queries,
// the refusal of bad names, and a transaction that cannot start.
#include <functional>

#include "PrimitivasFixture.h"
#include "schema/IdentificadorSQL.h"

namespace tv::teste {

using ::testing::ElementsAre;
using ::testing::Pair;

using PrimitivasDiversasTest = PrimitivasTeste;

TEST_F(PrimitivasDiversasTest, ChecksTheExistenceOfEachKind) {
    // ID is NOT NULL and NOME is not, which gives the tvNotNull cases one column of each kind.
    // NOME has no comment, so its description check must be false.
    vBanco.Executa("CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(10), A INTEGER)");
    vBanco.Executa("CREATE INDEX IX_T ON T (NOME)");
    vBanco.Executa("ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)");
    vBanco.Executa("CREATE PROCEDURE P_T AS BEGIN END");
    vBanco.Executa("CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN END");
    vBanco.Executa("CREATE GENERATOR G_T");
    vBanco.Executa("CREATE EXCEPTION E_T 'x'");
    vBanco.Executa("COMMENT ON TABLE T IS 'Tabela'");
    vBanco.Executa("INSERT INTO T VALUES (1, 'ab', 7)");
    struct Caso {
        std::string Nome, Nome2;
        TTipoVerificacao Tipo;
        std::string Valor;
        bool Esperado;
    };
    using V = TTipoVerificacao;
    // Lower-case names are found for most of the object kinds, as identifiers are stored in upper
    // case. For tvException the name is taken from Nome2: E_X does not exist, yet the case with
    // "e_t" is true. For tvRegistro, Nome may be an expression: NOME||A joins 'ab' and 7 and
    // matches "ab7". The value "a'b" must give a plain false, not a syntax error from an unescaped
    // quote.
    const Caso casos[] = {
        {"inteiro", "", V::tvDominio, "", true},      {"NADA", "", V::tvDominio, "", false},
        {"", "t", V::tvTabela, "", true},             {"", "X", V::tvTabela, "", false},
        {"nome", "t", V::tvCampo, "", true},          {"NOME", "X", V::tvCampo, "", false},
        {"ix_t", "t", V::tvIndice, "", true},         {"IX_T", "X", V::tvIndice, "", false},
        {"pk_t", "t", V::tvConstraint, "", true},     {"PK_X", "T", V::tvConstraint, "", false},
        {"p_t", "", V::tvProcedure, "", true},        {"P_X", "", V::tvProcedure, "", false},
        {"t_bi", "t", V::tvTrigger, "", true},        {"T_BI", "X", V::tvTrigger, "", false},
        {"g_t", "", V::tvGenerator, "", true},        {"G_X", "", V::tvGenerator, "", false},
        {"ID", "T", V::tvNotNull, "", true},          {"NOME", "T", V::tvNotNull, "", false},
        {"NADA", "T", V::tvNotNull, "", false},       {"E_X", "e_t", V::tvException, "", true},
        {"E_X", " ", V::tvException, "", false},      {"NOME", "T", V::tvRegistro, "ab", true},
        {"NOME||A", "T", V::tvRegistro, "ab7", true}, {"NOME", "T", V::tvRegistro, "a'b", false},
        {"", "t", V::tvDescricaoTabela, "Tabela", true},
        {"", "T", V::tvDescricaoTabela, "Outra", false},
        {"NOME", "T", V::tvDescricaoCampo, "x", false},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(vUtil.VerificaExistencia(caso.Nome, caso.Nome2, caso.Tipo, caso.Valor), caso.Esperado)
            << static_cast<int>(caso.Tipo) << " " << caso.Nome << " " << caso.Nome2 << " " << caso.Valor;
}

TEST_F(PrimitivasDiversasTest, ValueDomainAndScriptQueries) {
    vBanco.Executa("CREATE TABLE SCRIPTS (SCRIPT VARCHAR(60) NOT NULL PRIMARY KEY)");
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR10)");
    vBanco.Executa("INSERT INTO T VALUES (1, 'um')");
    EXPECT_EQ(vUtil.ObtemValor("T", "NOME", "ID = 1"), "um");
    // A condition that matches no row gives an empty string and raises nothing. The same holds for
    // the domain of a field that does not exist, further down.
    EXPECT_EQ(vUtil.ObtemValor("T", "NOME", "ID = 2"), "");
    EXPECT_EQ(vUtil.RetornaDominioCampo("t", "nome"), "VARCHAR10");
    EXPECT_EQ(vUtil.RetornaDominioCampo("T", "NADA"), "");

    EXPECT_TRUE(vUtil.ScriptPendente("SCRIPT X"));
    // With false the script is not recorded: the two empty messages are still sent, with 0 and
    // then 1, but the script remains pending.
    vUtil.GravaScript("SCRIPT X", false);
    EXPECT_THAT(vMensagens, ElementsAre(Pair("", 0), Pair("", 1)));
    EXPECT_TRUE(vUtil.ScriptPendente("SCRIPT X"));
    vUtil.GravaScript("SCRIPT X", true);
    EXPECT_FALSE(vUtil.ScriptPendente("SCRIPT X"));
    EXPECT_TRUE(vErros.empty());

    // The script is already stored, so the primary key of SCRIPTS refuses the second insert. The
    // list of errors was empty until here, so the single entry checked next belongs to this call.
    EXPECT_ANY_THROW(vUtil.GravaScript("SCRIPT X", true));
    ASSERT_EQ(vErros.size(), 1u);
    EXPECT_EQ(vErros[0].first, "Grava Script. REGISTRO:SCRIPT X");
    EXPECT_THAT(vErros[0].second, ::testing::HasSubstr("PRIMARY"));
    // The failed insert must not leave its transaction open, or the next operation on the same
    // connection would start inside it.
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
}

TEST_F(PrimitivasDiversasTest, AGeneratorIsNeverLowered) {
    struct Caso {
        int64_t Atual;
        int32_t Pedido;
        std::string Final;
    };
    // The result is the higher of the current and the requested value: 5 with a request for 3
    // stays 5, and 2 with a request for 10 becomes 10. The last case needs the current value read
    // as 64 bits. Cut to 32 bits, 3000000000 would become -1294967296, the request for 7 would
    // look higher, and the generator would go down.
    const Caso casos[] = {{5, 3, "5"}, {0, 0, "0"}, {2, 10, "10"}, {5, 0, "5"}, {3000000000LL, 7, "3000000000"}};
    int i = 0;
    for (const Caso& caso : casos) {
        const std::string nome = "G" + std::to_string(i++);
        // A current value of zero means that the generator is not created beforehand, so the {0,
        // 0} case covers the update creating it.
        if (caso.Atual) {
            vBanco.Executa("CREATE GENERATOR " + nome);
            vBanco.Executa("SET GENERATOR " + nome + " TO " + std::to_string(caso.Atual));
        }
        EXPECT_TRUE(vUtil.fbAtualizaGenerator(nome, caso.Pedido));
        // GEN_ID with a step of 0 reads the value without advancing it.
        EXPECT_EQ(Valor("SELECT GEN_ID(" + nome + ", 0) FROM RDB$DATABASE"), caso.Final) << nome;
        EXPECT_THAT(vMensagens.back(), Pair("Criando Generator " + nome, 1));
    }
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasDiversasTest, TriggerCreatedAlteredAndDropped) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    // Dropping a trigger that does not exist counts as success, so the same drop can be run again.
    EXPECT_TRUE(vUtil.fbAtualizaTrigger("T", "T_BI0", TTipoTrigger::ttDrop, ""));
    EXPECT_TRUE(vUtil.fbAtualizaTrigger("T", "T_BI0", TTipoTrigger::ttBeforeInsert,
                                        "begin\r  new.NOME = 'criado';\rend"));
    vBanco.Executa("INSERT INTO T (ID) VALUES (1)");
    // Same name, but another event: the existing trigger must be altered from insert to update,
    // not just given a new body.
    EXPECT_TRUE(vUtil.fbAtualizaTrigger("T", "T_BI0", TTipoTrigger::ttBeforeUpdate,
                                        "begin\r  new.NOME = 'alterado';\rend"));
    vBanco.Executa("INSERT INTO T (ID) VALUES (2)");
    // Row 1 was inserted under the first version and got 'criado'. Setting ID to itself changes no
    // data but fires the update trigger, which turns that into 'alterado'. Row 2 came in after the
    // change, when inserts no longer fired the trigger, so its name is null and shows as '-'.
    vBanco.Executa("UPDATE T SET ID = ID WHERE ID = 1");
    EXPECT_THAT(Coluna("SELECT COALESCE(NOME, '-') FROM T ORDER BY ID"), ElementsAre("alterado", "-"));
    // In Firebird's catalogue type 3 is BEFORE UPDATE. The zeros after it are the position and the
    // inactive flag, so the altered trigger is still active.
    EXPECT_EQ(Valor("SELECT RDB$TRIGGER_TYPE || '|' || RDB$TRIGGER_SEQUENCE || '|' || RDB$TRIGGER_INACTIVE FROM "
                    "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'T_BI0'"),
              "3|0|0");
    EXPECT_TRUE(vUtil.fbAtualizaTrigger("T", "T_BI0", TTipoTrigger::ttDrop, ""));
    EXPECT_FALSE(vUtil.VerificaExistencia("T_BI0", "T", TTipoVerificacao::tvTrigger));
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasDiversasTest, DataChangesByKind) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR(20))");
    vBanco.Executa("CREATE TABLE U (ID INTEGER, NOME VARCHAR(20))");
    vBanco.Executa("INSERT INTO U VALUES (9, 'nove')");
    // For "I" the third argument is the column list and the fourth is either a value list or a
    // query.
    EXPECT_TRUE(vUtil.fbAtualizaDados("I", "T", "ID,NOME", "1, 'um'"));
    EXPECT_TRUE(vUtil.fbAtualizaDados("I", "T", "ID,NOME", "SELECT ID, NOME FROM U"));
    // Only "SELECT" in upper case is taken for a query; anything else is a
    // value list, which the server refuses here.
    EXPECT_ANY_THROW(vUtil.fbAtualizaDados("I", "T", "ID,NOME", "select ID, NOME FROM U"));
    EXPECT_THAT(Titulos(), ElementsAre("fbAtualizaDados/INSERT TAB:T", "fbAtualizaDados:T"));
    // For "A" the third argument is the SET list and the fourth the condition. A condition made of
    // blanks counts as none, so both rows change.
    EXPECT_TRUE(vUtil.fbAtualizaDados("A", "T", "NOME = 'todos'", "  "));
    EXPECT_THAT(Coluna("SELECT ID || NOME FROM T ORDER BY ID"), ElementsAre("1todos", "9todos"));
    EXPECT_TRUE(vUtil.fbAtualizaDados("D", "T", "", "ID = 9"));
    EXPECT_THAT(Coluna("SELECT ID FROM T"), ElementsAre("1"));
    // With an empty condition the row that is left goes too, and the table ends up empty. The "D"
    // call above, given a condition, removed just the matching row.
    EXPECT_TRUE(vUtil.fbAtualizaDados("E", "T", "", ""));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM T"), "0");
    // The message is also expected from the call that failed, so it cannot depend on the change
    // having worked.
    EXPECT_THAT(vMensagens, ::testing::Each(Pair("Atualizando Dados na Tabela T", 1)));
}

// A name that is not a Firebird identifier never reaches the server: the
// primitive reports it and raises, and the database is as it was.
TEST_F(PrimitivasDiversasTest, AnInvalidNameIsReportedAndNeverRun) {
    vBanco.Executa("CREATE TABLE VITIMA (ID INTEGER)");
    vBanco.Executa("INSERT INTO VITIMA VALUES (1)");
    // The list mixes SQL fragments with plain breaches of the naming rules: an empty name, a
    // leading digit, a hyphen, quotes, and 32 characters, one more than the traditional Firebird
    // limit of 31.
    const std::string nomes[] = {"VITIMA; DROP TABLE VITIMA", "X' OR '1'='1", "T (A INTEGER)", "", "1ABC",
                                 "A-B", "\"VITIMA\"", std::string(32, 'A')};
    for (const std::string& ruim : nomes) {
        // Each entry puts the bad name in one argument and keeps the other names valid, so a
        // failure points at the check of that argument. The lambdas hold ruim by reference, which
        // works because the vector is rebuilt and used up within one turn of the outer loop.
        const std::vector<std::pair<std::string, std::function<void()>>> chamadas = {
            {"dominio", [&] { vUtil.fbAtualizaEstruturaDominio(ruim, "INTEGER", ""); }},
            {"tabela", [&] { vUtil.fbAtualizaEstruturaTabela(ruim, "ID", "INTEIRO", ""); }},
            {"campo", [&] { vUtil.AtualizaCampoTabela("VITIMA", ruim, "INTEIRO", "", "", "", ""); }},
            {"dominio do campo", [&] { vUtil.AtualizaCampoTabela("VITIMA", "NOVO", ruim, "", "", "", ""); }},
            {"not null", [&] { vUtil.fbAtualizaNotNull("VITIMA", ruim, "NOT NULL"); }},
            {"indice", [&] { vUtil.fbAtualizaEstruturaIndex("IX_V", "VITIMA", ruim, false, false); }},
            {"chave", [&] { vUtil.fbAtualizaEstruturaConstraint("PK", ruim, "ID", "VITIMA", "", ""); }},
            {"generator", [&] { vUtil.fbAtualizaGenerator(ruim, 1); }},
            {"trigger", [&] { vUtil.fbAtualizaTrigger("VITIMA", ruim, TTipoTrigger::ttAfterInsert, "AS BEGIN END"); }},
            {"dados", [&] { vUtil.fbAtualizaDados("D", ruim, "", ""); }},
            {"valor", [&] { vUtil.ObtemValor("VITIMA", ruim, ""); }},
            {"registro", [&] { vUtil.VerificaExistencia(ruim, "VITIMA", TTipoVerificacao::tvRegistro, "1"); }},
        };
        for (const auto& [nome, chamada] : chamadas) {
            // Clears the earlier reports, so that a non-empty error list below can come only from
            // this call.
            Limpa();
            EXPECT_THROW(chamada(), EIdentificadorSQL) << nome << ": " << ruim;
            // The metadata queries raise to the operation that called them,
            // which reports; the changes report themselves.
            if (nome != "valor" && nome != "registro") {
                EXPECT_FALSE(vErros.empty()) << nome << ": " << ruim;
            }
        }
    }
    // The names are valid in these two calls; what must be refused is the extra SQL in the type of
    // the domain and in the clause after the column's domain.
    EXPECT_THROW(vUtil.fbAtualizaEstruturaDominio("D", "INTEGER; DROP TABLE VITIMA", ""), EIdentificadorSQL);
    EXPECT_THROW(vUtil.fbAtualizaEstruturaTabela("T", "ID", "INTEIRO", "NULL) AS SELECT"), EIdentificadorSQL);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VITIMA"), "1");
    // System objects are left out by RDB$SYSTEM_FLAG = 0, so VITIMA must be the single user table.
    // Together with the column and generator counts below, this shows that no call left anything
    // behind.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'VITIMA'"), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"), "0");
}

TEST_F(PrimitivasDiversasTest, ATransactionThatCannotStartRaisesTheFixedPhrase) {
    // A closed connection is a simple way to make the start of a transaction fail.
    vBanco.Conexao().Close();
    try {
        vUtil.IniciaTransacao();
        ADD_FAILURE() << "sem exceção";
    } catch (const std::exception& e) {
        // Only the fixed start of the message, up to the carriage return, is compared; what
        // follows it may vary.
        EXPECT_THAT(e.what(), ::testing::StartsWith("Não foi possível iniciar a transação. \r"));
    }
    // Opens the connection again so that the test does not end with it closed.
    vBanco.Conexao().Open();
}

}  // namespace tv::teste
