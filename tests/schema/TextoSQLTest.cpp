// The checks the schema updater adds for the pieces of text it places into
// statements besides names and literals.
#include <gtest/gtest.h>

#include <functional>

#include "schema/TextoSQL.h"

namespace tv {
namespace {

// Each row pairs one check with a text and the verdict expected, so a new rule is covered by
// adding a row.
TEST(TextoSQLTest, AcceptedAndRefusedPieces) {
    struct Caso {
        std::function<void(std::string_view)> Verifica;
        std::string Texto;
        bool Aceito;
    };
    const auto expressao = [](std::string_view t) { ExigeExpressaoColunas(t); };
    const auto tipo = [](std::string_view t) { ExigeTipoSQL(t); };
    const auto lista = [](std::string_view t) { ExigeListaNaoVazia(t); };
    // The refused rows mark the limits: an expression may join columns but not end on "||", hold a
    // literal or carry parentheses. A type may be empty, and "DEFAULT 0" passes where the quoted
    // "DEFAULT 'x'" does not. A list refuses an empty item, so "ID," fails.
    const Caso casos[] = {
        {expressao, "NOMECONFIG", true},
        {expressao, "NOMECONFIG || VALOR", true},
        {expressao, "ID_USUARIO||FUNCIONALIDADE", true},
        {expressao, "A||", false},
        {expressao, "A || 'x'", false},
        {expressao, "A) OR (1=1", false},
        {tipo, "VARCHAR(60)", true},
        {tipo, "BLOB SUB_TYPE 1 SEGMENT SIZE 50", true},
        {tipo, "DEFAULT 0", true},
        {tipo, "", true},
        {tipo, "DEFAULT 'x'", false},
        {tipo, "INTEGER; DROP TABLE T", false},
        {tipo, "INTEGER -- x", false},
        {lista, "ID", true},
        {lista, " ID , EMPRESAID ", true},
        {lista, "", false},
        {lista, "  ", false},
        {lista, "ID,", false},
        {lista, "ID EMPRESAID", false},
    };
    for (const Caso& caso : casos) {
        // A refusal counts only as EIdentificadorSQL; another exception type fails the row.
        if (caso.Aceito)
            EXPECT_NO_THROW(caso.Verifica(caso.Texto)) << caso.Texto;
        else
            EXPECT_THROW(caso.Verifica(caso.Texto), EIdentificadorSQL) << caso.Texto;
    }
}

TEST(TextoSQLTest, SplitsListsAndUpperCases) {
    // Empty text gives no items, while the gap in "b,,c" gives an empty one.
    EXPECT_EQ(SeparaLista(""), std::vector<std::string>{});
    EXPECT_EQ(SeparaLista(" a , b,,c "), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(SeparaLista("a b", ' '), (std::vector<std::string>{"a", "b"}));
    // The bytes of "ç" must come through unchanged, since only ASCII letters are raised.
    EXPECT_EQ(MaiusculasAscii("pk_Tabela$1 ç"), "PK_TABELA$1 ç");
}

}  // namespace
}  // namespace tv
