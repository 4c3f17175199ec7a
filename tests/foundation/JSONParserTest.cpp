/*
 * Checks the JSON reader, the holiday list built from a JSON array and the message boxes when
 * there is no screen. A reader is built from text and hands out fields as plain text or nested
 * values as JSON, which can feed another reader. Bad text and missing members give empty text or 0
 * instead of an exception; the list differs, raising ERangeError for an index outside it.
 */
#include "foundation/JSONParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/FeriadoNacional.h"
#include "foundation/MensagensFMX.h"
#include "platform/AnaliseJson.h"
#include "platform/Excecao.h"

namespace tv {
namespace {

// The pieces join into one text without spaces, which lets the test compare it whole. The members
// are deliberately not in alphabetical order, so a reader that sorted them would fail.
const char* const Empresa =
    R"({"nome":"Vandoro \"Sul\"","id":42,"saldo":1.5,"ativo":true,"nada":null,)"
    R"("plano":{"z":1,"a":[1,2]},"planos":[{"id":1},{"id":2},"tres"]})";

TEST(JSONParserTest, ReadsMembersElementsAndLengths) {
    const TJSONParser leitor(Empresa);
    EXPECT_EQ(leitor.RetornaValor(), Empresa);  // member order kept
    // A null, an object and a missing member all give the same empty text here; RetornaObjeto is
    // the way to a nested value.
    const std::vector<std::pair<std::string, std::string>> campos = {
        {"nome", "Vandoro \"Sul\""}, {"id", "42"}, {"saldo", "1.5"}, {"ativo", "true"},
        {"nada", ""},                {"plano", ""}, {"falta", ""},
    };
    for (const auto& [campo, valor] : campos) EXPECT_EQ(leitor.RetornaCampo(campo), valor) << campo;
    EXPECT_EQ(leitor.RetornaObjeto("plano"), R"({"z":1,"a":[1,2]})");
    EXPECT_EQ(leitor.RetornaObjeto("id"), "42");
    EXPECT_EQ(leitor.RetornaObjeto("falta"), "");
    EXPECT_EQ(leitor.TamanhoLista(), 0);

    const TJSONParser planos(leitor.RetornaObjeto("planos"));
    EXPECT_EQ(planos.TamanhoLista(), 3);
    EXPECT_EQ(planos.vBase->GetElement(0), R"({"id":1})");
    EXPECT_EQ(planos.RetornaElemento(1)->RetornaCampo("id"), "2");
    // GetElement returns JSON, so a string keeps its quotes, unlike the plain text from
    // RetornaCampo.
    EXPECT_EQ(planos.vBase->GetElement(2), R"("tres")");
    EXPECT_EQ(planos.vBase->GetElement(3), "");
    EXPECT_EQ(planos.vBase->GetElement(-1), "");
    // An index past the end still gives a usable, empty reader, so calls can be chained without a
    // null check.
    EXPECT_EQ(planos.RetornaElemento(9)->RetornaValor(), "");
    EXPECT_EQ(planos.RetornaCampo("id"), "");
}

TEST(JSONParserTest, FailuresGiveEmptyTextOrZero) {
    // The failures include a trailing comma, a byte that is not valid UTF-8 and nesting too deep.
    // The last text is well formed and fails only by being one level over ProfundidadeMaximaJson.
    const std::vector<std::string> textos = {
        "", "{", "nao e json", R"({"a":1,})", "[1,2", "\"sem fim", "{\"a\":\"\xFF\"}",
        std::string(600, '[') + std::string(600, ']'),
        // One level past the limit of every outside text.
        std::string(ProfundidadeMaximaJson + 1, '[') + std::string(ProfundidadeMaximaJson + 1, ']'),
    };
    for (const auto& texto : textos) {
        const TJSONParser leitor(texto);
        EXPECT_EQ(leitor.RetornaValor(), "") << texto.substr(0, 20);
        EXPECT_EQ(leitor.RetornaCampo("a"), "");
        EXPECT_EQ(leitor.RetornaObjeto("a"), "");
        EXPECT_EQ(leitor.TamanhoLista(), 0);
        EXPECT_EQ(leitor.RetornaElemento(0)->RetornaValor(), "");
    }
    // Brackets inside strings are not nesting.
    const TJSONParser texto(R"({"a":")" + std::string(600, '[') + R"("})");
    EXPECT_EQ(texto.RetornaCampo("a"), std::string(600, '['));
    // Nesting of exactly the limit is still read; the outermost list holds one element, the next
    // list.
    const TJSONParser fundo(std::string(ProfundidadeMaximaJson, '[') + std::string(ProfundidadeMaximaJson, ']'));
    EXPECT_EQ(fundo.TamanhoLista(), 1);
}

TEST(JSONParserTest, ListFromAJsonArray) {
    // The 7 is not an object but still takes a place in the list: the count is 3 and its fields
    // are empty. A missing "type" is likewise empty.
    const auto lista = TFeriadoNacionalList::From(
        R"([{"date":"2026-01-01","name":"Confraternização mundial","type":"national"},)"
        R"({"date":"2026-04-21","name":"Tiradentes"},)"
        R"(7])");
    ASSERT_EQ(lista->Count(), 3);
    EXPECT_EQ(lista->GetFeriado(0).Date(), "2026-01-01");
    EXPECT_EQ(lista->GetFeriado(0).Name(), "Confraternização mundial");
    EXPECT_EQ(lista->GetFeriado(0).Tipo(), "national");
    EXPECT_EQ(lista->GetFeriado(1).Name(), "Tiradentes");
    EXPECT_EQ(lista->GetFeriado(1).Tipo(), "");
    EXPECT_EQ(lista->GetFeriado(2).Date(), "");
    EXPECT_THROW(lista->GetFeriado(3), ERangeError);
    EXPECT_THROW(lista->GetFeriado(-1), ERangeError);
    // Valid JSON that is not an array and text that is not JSON both give an empty list, never a
    // null one.
    EXPECT_EQ(TFeriadoNacionalList::From("{}")->Count(), 0);
    EXPECT_EQ(TFeriadoNacionalList::From("lixo")->Count(), 0);
}

// With nobody to answer, even the question returns true, so code that asks for confirmation goes
// ahead.
TEST(JSONParserTest, EveryBoxAnswersTrueWithoutAScreen) {
    EXPECT_TRUE(TMensagemUtilFMX::Alerta("a"));
    EXPECT_TRUE(TMensagemUtilFMX::Erro("e"));
    EXPECT_TRUE(TMensagemUtilFMX::Informacao("i"));
    EXPECT_TRUE(TMensagemUtilFMX::Pergunta("p?"));
}

}  // namespace
}  // namespace tv
