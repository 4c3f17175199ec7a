// The list of texts as the update writes it into a single text: items joined
// by the delimiter, quoted where they hold it, a quote, a line break or are
// empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/AtualizadorBD.h"

namespace tv::teste {

TEST(AtualizadorBDTextoDelimitadoTest, DelimitedTextAsTheListOfTexts) {
    struct Caso {
        std::vector<std::string> Itens;
        std::string Esperado;
    };
    const Caso casos[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a//b"},
        {{"Script 2312 - Exceção: x"}, "\"Script 2312 - Exceção: x\""},
        {{"a/b", "c\"d", "e\rf", "sem_brancos"}, "\"a/b\"/\"c\"\"d\"/\"e\rf\"/sem_brancos"},
    };
    for (const Caso& caso : casos) EXPECT_EQ(TextoDelimitado(caso.Itens, '/'), caso.Esperado);
}

}  // namespace tv::teste
