#include "platform/TextoWin1252.h"

#include <gtest/gtest.h>

#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {
namespace {

TEST(TextoWin1252, ConverteNosDoisSentidos) {
    const struct {
        const char* utf8;
        const char* win1252;
    } casos[] = {
        {"Início", "\x49\x6E\xED\x63\x69\x6F"},
        {"ação", "\x61\xE7\xE3\x6F"},
        {"Conclusão €5 “x”", "Conclus\xE3o \x80" "5 \x93x\x94"},
        {"texto simples", "texto simples"},
        {"", ""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(Utf8ParaWin1252(caso.utf8), caso.win1252) << caso.utf8;
        EXPECT_EQ(Win1252ParaUtf8(caso.win1252), caso.utf8) << caso.utf8;
    }
}

TEST(TextoWin1252, TodoByteVoltaIgualInclusiveOsSemCaractere) {
    std::string todos;
    for (int c = 1; c < 256; ++c) todos.push_back(static_cast<char>(c));
    const std::string utf8 = Win1252ParaUtf8(todos);
    EXPECT_TRUE(Utf8Valido(utf8));
    EXPECT_EQ(Utf8ParaWin1252(utf8), todos);
}

TEST(TextoWin1252, TextoSemFormaEmWin1252OuUtf8InvalidoFalhaComClareza) {
    const struct {
        std::string texto;
        const char* trecho;
    } casos[] = {
        {"Início 中", "U+4E2D"},
        {"😀", "U+1F600"},
        {"a\xC3", "UTF-8 inválido"},
        {"a\xFF" "b", "UTF-8 inválido: byte 0xFF na posição 1"},
        {"\xED\xA0\x80", "UTF-8 inválido"},  // a surrogate
    };
    for (const auto& caso : casos) {
        try {
            Utf8ParaWin1252(caso.texto);
            ADD_FAILURE() << "sem erro: " << caso.trecho;
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(caso.trecho), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tv
