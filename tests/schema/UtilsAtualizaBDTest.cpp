// The text helpers of the schema update: replacing text, and the
// duplicate-key error in both wordings of the server.
#include <functional>

#include "PrimitivasFixture.h"
#include "schema/IdentificadorSQL.h"

namespace tv::teste {

TEST(UtilsAtualizaBDTest, SubstituiTextoReplacesText) {
    struct Caso {
        std::string Texto, Busca, Troca;
        bool MantemTamanho;
        std::string Esperado;
    };
    // Removal repeats until nothing matches: "xaabb" loses its middle "ab", becomes "xab", then
    // "x". An empty search returns the text as it was. With MantemTamanho the total length holds:
    // "Z" over "ab" is padded with a space, and the four letters of "WXYZ" overwrite "ab23",
    // leaving "45" at the end.
    const Caso casos[] = {
        {" I D , EMP ", " ", "", false, "ID,EMP"},
        {"aXbXc", "X", "--", false, "a--b--c"},
        {"abc", "", "x", false, "abc"},
        {"a  b", " ", "", false, "ab"},
        {"xaabb", "ab", "", false, "x"},  // the join "a" + "b" is removed again
        {"1ab2", "ab", "Z", true, "1Z 2"},
        {"1ab2345", "ab", "WXYZ", true, "1WXYZ45"},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(TUtilsAtualizaBD::SubstituiTexto(caso.Texto, caso.Busca, caso.Troca, caso.MantemTamanho),
                  caso.Esperado)
            << caso.Texto;
}

TEST(UtilsAtualizaBDTest, TraduzErroDuplicidadeInBothWordingsOfTheServer) {
    // Both wordings must end in this same sentence, which names the table from the first argument
    // and drops the index name.
    const std::string traduzida = "Existem registros duplicados em relação a chave primaria da tabela T1";
    EXPECT_EQ(TUtilsAtualizaBD::TraduzErroDuplicidade(
                  "T1", "attempt to store duplicate value (visible to active transactions) in unique index \"PK_T1\""),
              traduzida);
    EXPECT_EQ(TUtilsAtualizaBD::TraduzErroDuplicidade(
                  "T1", "violation of PRIMARY or UNIQUE KEY constraint \"PK_T1\" on table \"T1\""),
              traduzida);
    // A message that matches neither wording comes back unchanged, so other server errors keep
    // their text.
    EXPECT_EQ(TUtilsAtualizaBD::TraduzErroDuplicidade("T1", "outro erro"), "outro erro");
    EXPECT_EQ(TUtilsAtualizaBD::IIF(true, "NOT NULL", ""), "NOT NULL");
    EXPECT_EQ(TUtilsAtualizaBD::IIF(false, "NOT NULL", ""), "");
}

}  // namespace tv::teste
