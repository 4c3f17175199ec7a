// Tables and fields brought to their wanted domain, default and
// description on a real database, and a NOT NULL that fails reported in
// both titles.
#include "PrimitivasFixture.h"

namespace tv::teste {

using ::testing::ElementsAre;
using ::testing::Pair;

using PrimitivasCampoTest = PrimitivasTeste;

TEST_F(PrimitivasCampoTest, AFieldWithAMissingDomainIsReportedWithoutRaisingAndTheFieldIsLeftAlone) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER)");
    // The arguments are table, field, domain, the NOT NULL clause, the default, and the
    // descriptions of the table and of the field. Here a missing domain gives false, while the
    // failures in the tests below raise.
    EXPECT_FALSE(vUtil.AtualizaCampoTabela("T", "NOME", "NAOEXISTE", "", "", "", ""));
    EXPECT_THAT(vMensagens, ElementsAre(Pair("Campo: NOME Tabela: T", 1),
                                        Pair("Dominio Não Existe \"NAOEXISTE\". Atualizações serão canceladas", 1)));
    EXPECT_THAT(vErros, ElementsAre(Pair("fbAtualizaEstruturaCampo", "Exceção: Dominio não existe NAOEXISTE")));
    // The error flag is set even though nothing was raised, so a caller that goes on to the next
    // field can still find out that one failed.
    EXPECT_TRUE(vUtil.PossuiErro());
    // The catalogue query finds no row for NOME, which shows that the column was not created with
    // some other type.
    EXPECT_EQ(Dominio("T", "NOME"), "<sem linha>");
}

TEST_F(PrimitivasCampoTest, ANewTableIsBornWithTheFirstFieldWithoutDefaultAndTheNextOnesWithDefault) {
    // T does not exist yet, so this call creates the table with ID as its first column. The
    // default "7" is dropped on this path, as the <null> checked below shows.
    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "ID", "INTEIRO", "NOT NULL", "7", "", ""));
    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "ATIVO", "INTEIRO", "", "1", "", ""));
    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "NOME", "VARCHAR10", "NOT NULL", "", "", ""));
    EXPECT_EQ(NotNull("T", "ID") + "|" + Padrao("T", "ID"), "NOT NULL|<null>");
    // Flag and default are joined with a bar: ATIVO may be null, so the left side is empty, and
    // its default is stored in quotes although the column is an integer.
    EXPECT_EQ(NotNull("T", "ATIVO") + "|" + Padrao("T", "ATIVO"), "|DEFAULT '1'");
    EXPECT_EQ(NotNull("T", "NOME") + "|" + Padrao("T", "NOME"), "NOT NULL|<null>");
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasCampoTest, ANewFieldWithADefaultFillsTheOldRowsWithTheTriggersOff) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER)");
    vBanco.Executa("CREATE TABLE CONTA (N INTEGER)");
    vBanco.Executa("INSERT INTO CONTA VALUES (0)");
    vBanco.Executa("INSERT INTO T VALUES (1)");
    vBanco.Executa("INSERT INTO T VALUES (2)");
    // One trigger counts updates; an operator left the other inactive.
    vBanco.Executa("CREATE TRIGGER T_CONTA FOR T ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN UPDATE CONTA SET N = N + 1; END");
    // The two triggers add different amounts so that the total tells which one ran. With two rows
    // to fill, T_CONTA alone would give 2, and both together 202.
    vBanco.Executa("CREATE TRIGGER T_PARADO FOR T INACTIVE BEFORE UPDATE POSITION 1 AS BEGIN UPDATE CONTA SET N = N + 100; END");

    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "SITUACAO", "VARCHAR10", "", "A", "", ""));

    EXPECT_THAT(Coluna("SELECT SITUACAO FROM T ORDER BY ID"), ElementsAre("A", "A"));
    // Still zero: filling the two old rows with 'A' ran neither trigger.
    EXPECT_EQ(Valor("SELECT N FROM CONTA"), "0");
    // A value of 0 means active. The trigger that was on is on again, and the one that was already
    // off stays off, so it is not enough to switch on every trigger of the table afterwards.
    EXPECT_EQ(Coluna("SELECT TRIM(RDB$TRIGGER_NAME) || '=' || RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE "
                     "RDB$RELATION_NAME = 'T' ORDER BY 1"),
              (std::vector<std::string>{"T_CONTA=0", "T_PARADO=1"}));
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasCampoTest, AFailingNotNullIsReportedInTheInternalAndExternalTitles) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR10)");
    // The null in this row is what makes the server refuse NOT NULL.
    vBanco.Executa("INSERT INTO T VALUES (1, NULL)");
    EXPECT_ANY_THROW(vUtil.AtualizaCampoTabela("T", "NOME", "VARCHAR10", "NOT NULL", "", "", ""));
    // The same failure is reported on its way up: twice under fbAtualizaNotNull and then once by
    // the field update that called it. ElementsAre fixes both the order and the number of reports.
    EXPECT_THAT(Titulos(), ElementsAre("fbAtualizaNotNull TAB:T CAMP:NOME", "fbAtualizaNotNull:T|NOME",
                                       "AtualizaEstruturaCampo:T|NOME"));
    for (const auto& [titulo, mensagem] : vErros) EXPECT_THAT(mensagem, ::testing::StartsWith("Exceção: "));
    EXPECT_FALSE(vBanco.Conexao().InTransaction());
}

TEST_F(PrimitivasCampoTest, AWrongDomainIsReplacedAndNotNullWaitsForTheNextRun) {
    // VARCHAR(10) written directly gives the column a domain named by the server, so it differs
    // from the wanted one by name as well as by size.
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR(10))");
    vBanco.Executa("INSERT INTO T VALUES (1, 'abc')");
    // This call changes the domain and returns true although NOT NULL has not been applied. The
    // second, identical call finds the right domain and sets it, so a field that needs both
    // changes takes two runs.
    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "NOME", "VARCHAR100", "NOT NULL", "", "", ""));
    EXPECT_EQ(Dominio("T", "NOME"), "VARCHAR100");
    EXPECT_EQ(NotNull("T", "NOME"), "");
    EXPECT_EQ(Valor("SELECT NOME FROM T"), "abc");
    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "NOME", "VARCHAR100", "NOT NULL", "", "", ""));
    EXPECT_EQ(NotNull("T", "NOME"), "NOT NULL");
    EXPECT_TRUE(vErros.empty());
}

TEST_F(PrimitivasCampoTest, ADomainThatWouldNarrowTheFieldIsReported) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER, NOME VARCHAR100)");
    // Going from 100 to 10 characters is refused even though the table has no rows. The old domain
    // must remain in place after the error.
    EXPECT_ANY_THROW(vUtil.AtualizaCampoTabela("T", "NOME", "VARCHAR10", "", "", "", ""));
    EXPECT_THAT(Titulos(), ElementsAre("fbAtualizaEstruturaCampo TAB:T CAMP:NOME", "AtualizaEstruturaCampo:T|NOME"));
    EXPECT_EQ(Dominio("T", "NOME"), "VARCHAR100");
}

TEST_F(PrimitivasCampoTest, DescriptionsAreStoredAsComments) {
    vBanco.Executa("CREATE TABLE T (ID INTEGER)");
    // The apostrophe in the field description has to be doubled in the SQL text, both when the
    // comment is written and when VerificaExistencia compares it below.
    EXPECT_TRUE(vUtil.AtualizaCampoTabela("T", "NOME", "VARCHAR10", "", "", "Tabela T", "Nome d'ele"));
    EXPECT_EQ(Valor("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'"), "Tabela T");
    EXPECT_EQ(Valor("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND "
                    "RDB$FIELD_NAME = 'NOME'"),
              "Nome d'ele");
    EXPECT_TRUE(vUtil.VerificaExistencia("NOME", "T", TTipoVerificacao::tvDescricaoCampo, "Nome d'ele"));
    EXPECT_TRUE(vErros.empty());
}

}  // namespace tv::teste
