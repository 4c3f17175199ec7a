/*
 * Pins the rules by which names and texts become part of an SQL string: which identifiers are
 * accepted, how a comma-separated field list is split, how a text is quoted as a literal, and how
 * names are trimmed and joined. The name and list checks refuse bad input by throwing instead of
 * repairing it. The literal checks go further and send the quoted text through a real database to
 * compare what comes back.
 */
#include "schema/IdentificadorSQL.h"

#include <gtest/gtest.h>

#include "platform/SqlConsulta.h"
#include "support/BancoTeste.h"

namespace tv {
namespace {

TEST(IdentificadorSQLTest, FirebirdsRegularForm) {
    const struct {
        std::string nome;
        bool valido;
    } casos[] = {
        {"EMPRESA", true},
        {"mvIntegGeral", true},
        {"RDB$RELATIONS", true},
        {"DT_MOVIMENTO", true},
        {"X1", true},
        {std::string(31, 'A'), true},
        {std::string(32, 'A'), false},
        {"", false},
        {"1TABELA", false},
        {"_TABELA", false},
        {"$X", false},
        {" EMPRESA", false},
        {"EMPRESA ", false},
        {"MINHA TABELA", false},
        {"T;DROP", false},
        {"T'X", false},
        {"\"T\"", false},
        {"T--", false},
        {"T.C", false},
        {"AÇÃO", false},
        {std::string("T\0X", 3), false},
    };
    // The last case gives its length explicitly so that the embedded NUL stays in the string;
    // built from the bare literal it would end up as "T", a valid name.
    for (const auto& caso : casos) {
        EXPECT_EQ(IdentificadorValido(caso.nome), caso.valido) << caso.nome;
        if (caso.valido) {
            EXPECT_EQ(ExigeIdentificador(caso.nome), caso.nome);
        } else {
            EXPECT_THROW(ExigeIdentificador(caso.nome), EIdentificadorSQL) << caso.nome;
        }
    }
    // The plain check hands the name back with its case kept, while this variant folds it to upper
    // case.
    EXPECT_EQ(ExigeIdentificadorMaiusculo("mvIntegGeral"), "MVINTEGGERAL");
}

TEST(IdentificadorSQLTest, CommaSeparatedFieldList) {
    using Nomes = std::vector<std::string>;
    EXPECT_EQ(ExigeListaIdentificadores("ID"), (Nomes{"ID"}));
    EXPECT_EQ(ExigeListaIdentificadores(" ID , EmpresaId,X "), (Nomes{"ID", "EmpresaId", "X"}));
    EXPECT_EQ(ExigeListaIdentificadores(""), Nomes{});
    EXPECT_EQ(ExigeListaIdentificadores("   "), Nomes{});
    // A blank list as a whole means no fields, but an empty item beside a comma is an error.
    for (const char* lista : {"ID,,X", "ID,", ",ID", "ID X", "ID) , ADD Y INTEGER", "ID;"})
        EXPECT_THROW(ExigeListaIdentificadores(lista), EIdentificadorSQL) << lista;
}

TEST(IdentificadorSQLTest, TheMessageNamesTheRefusedValue) {
    try {
        ExigeIdentificador("T X");
        // Reached when nothing is thrown; without it an accepted name would let the test pass.
        ADD_FAILURE() << "aceitou";
    } catch (const EIdentificadorSQL& e) {
        EXPECT_STREQ(e.what(), "Nome inválido para o banco de dados: \"T X\".");
    }
}

TEST(IdentificadorSQLTest, ALiteralComesBackFromTheServerAsWritten) {
    EXPECT_EQ(LiteralSQL(""), "''");
    EXPECT_EQ(LiteralSQL("D'AVILA"), "'D''AVILA'");
    EXPECT_THROW(LiteralSQL(std::string("a\0b", 3)), EIdentificadorSQL);

    teste::BancoTeste banco;
    for (const std::string texto : {"", "%", "D'AVILA", "''", "' OR '1'='1", "a\"b", "x -- y", "/* z */", "Ação"}) {
        TSQLQuery consulta(&banco.Conexao());
        // RDB$DATABASE holds exactly one row, so the query returns the literal once.
        consulta.SetSQL("SELECT CAST(" + LiteralSQL(texto) + " AS VARCHAR(40)) AS V FROM RDB$DATABASE");
        consulta.Open();
        EXPECT_EQ(consulta.FieldByName("V").AsString(), texto);
    }
}

TEST(IdentificadorSQLTest, TrimmingRemovesBlanksAndControlsFromTheEnds) {
    EXPECT_EQ(Apara("PK_EMPRESA                     "), "PK_EMPRESA");
    EXPECT_EQ(Apara(" \t\r\nX Y\n"), "X Y");
    EXPECT_EQ(Apara("   "), "");
    EXPECT_EQ(JuntaNomes({"A", "B", "C"}, ", "), "A, B, C");
    EXPECT_EQ(JuntaNomes({}, ","), "");
}

}  // namespace
}  // namespace tv
