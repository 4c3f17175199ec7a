// The one reader of outside JSON texts: anything up to 64 levels of arrays
// and objects is read as nlohmann reads it; one level more, wherever it
// stands and whatever follows, raises its own text.
#include "platform/AnaliseJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv {
namespace {

// pNiveis arrays, one inside the other.
std::string Listas(int pNiveis) { return std::string(pNiveis, '[') + std::string(pNiveis, ']'); }

// pNiveis objects, one inside the other.
std::string Objetos(int pNiveis) {
    std::string texto;
    for (int i = 1; i < pNiveis; ++i) texto += R"({"a":)";
    texto += "{}";
    for (int i = 1; i < pNiveis; ++i) texto += "}";
    return texto;
}

TEST(AnaliseJsonTest, ReadsUpToTheLimitAndRefusesOneLevelMore) {
    ASSERT_EQ(ProfundidadeMaximaJson, 64);
    struct Caso {
        std::string Nome;
        std::string Texto;
        bool Profundo;
    };
    const std::vector<Caso> casos = {
        {"64 arrays", Listas(64), false},
        {"65 arrays", Listas(65), true},
        {"64 objects", Objetos(64), false},
        {"65 objects", Objetos(65), true},
        {"64 of both", R"({"a":)" + Listas(62) + R"(,"b":[{"c":)" + Objetos(61) + "}]}", false},
        {"deep after a flat start", R"({"lista":[1,2,3],"fundo":)" + Listas(64) + "}", true},
        {"deep and never closed", std::string(1024 * 1024, '['), true},
        {"deep then garbage", std::string(65, '[') + "lixo", true},
        {"brackets inside a string", R"({"a":")" + std::string(1000, '[') + R"("})", false},
        {"wide, not deep", "[" + [] {
             std::string itens;
             for (int i = 0; i < 10000; ++i) itens += (i ? ",[[1]]" : "[[1]]");
             return itens;
         }() + "]", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        if (caso.Profundo) {
            try {
                AnalisaJson(caso.Texto);
                ADD_FAILURE() << "read";
            } catch (const EJsonProfundo& e) {
                EXPECT_STREQ(e.what(), "Resposta JSON com mais de 64 níveis de aninhamento.");
            }
        } else {
            const auto valor = AnalisaJson(caso.Texto);
            EXPECT_FALSE(valor.is_discarded());
            EXPECT_EQ(valor.dump(), nlohmann::ordered_json::parse(caso.Texto).dump());
        }
    }
}

TEST(AnaliseJsonTest, ATextThatIsNotJsonGivesADiscardedValueWithoutRaising) {
    for (const std::string texto : {"", "{", "nao e json", R"({"a":1,})", "[1,2", "\"sem fim"})
        EXPECT_TRUE(AnalisaJson(texto).is_discarded()) << texto;
    EXPECT_EQ(AnalisaJson(R"({"b":1,"a":2})").dump(), R"({"b":1,"a":2})") << "member order kept";
}

}  // namespace
}  // namespace tv
