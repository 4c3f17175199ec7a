/*
 * Exercises the conversions between UTF-8 and WIN1252 with tables of literal cases. The three ways
 * of meeting bad input differ: the strict converter throws EConvertError, the mixed reader takes a
 * byte that is not part of valid UTF-8 as WIN1252, and the column fitter puts "?" in its place.
 * The strict converter also serves to check what the other helpers produce.
 */
#include "platform/TextoWin1252.h"

#include <gtest/gtest.h>

#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {
namespace {

TEST(TextoWin1252Test, ConvertsBothWays) {
    // "\x80" and "5" are separate literals because a hex escape takes every hex digit that follows
    // it.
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

TEST(TextoWin1252Test, EveryByteComesBackTheSameIncludingThoseWithoutACharacter) {
    std::string todos;
    // Covers the 255 values from 1 to 255. Some, such as 0x81, have no WIN1252 character; they
    // pass through as the control code point of the same value (0x81 becomes U+0081, bytes C2 81),
    // which keeps the round trip lossless.
    for (int c = 1; c < 256; ++c) todos.push_back(static_cast<char>(c));
    const std::string utf8 = Win1252ParaUtf8(todos);
    EXPECT_TRUE(Utf8Valido(utf8));
    EXPECT_EQ(Utf8ParaWin1252(utf8), todos);
}

// The server's error texts put names of the metadata in UTF-8 and values in
// WIN1252 into one message.
TEST(TextoWin1252Test, MixedTextReadsEachPartInItsOwnForm) {
    // In the mixed message, C3 87 forms a valid pair and reads as Ç, while E7 before E3 does not
    // and reads as ç on its own. C0 AF is an overlong form, so it becomes two characters.
    const struct {
        const char* nome;
        std::string bytes;
        const char* utf8;
    } casos[] = {
        {"só WIN1252", "a\xE7\xE3o", "ação"},
        {"só UTF-8", "a\xC3\xA7\xC3\xA3o", "ação"},
        {"os dois numa mensagem", "(\"NOME\xC3\x87\" = 'a\xE7\xE3o') on table \"TABELA\xC7\"",
         "(\"NOMEÇ\" = 'ação') on table \"TABELAÇ\""},
        {"euro nas duas formas", "\x80 \xE2\x82\xAC", "€ €"},
        {"byte sem caractere em WIN1252", "a\x81" "b", "a\xC2\x81" "b"},
        {"sequência UTF-8 cortada no fim", "NOME\xC3", "NOMEÃ"},
        {"forma longa demais não é UTF-8", "\xC0\xAF", "À¯"},
        {"ASCII", "SELECT 1", "SELECT 1"},
        {"vazio", "", ""},
    };
    for (const auto& caso : casos) EXPECT_EQ(TextoMistoParaUtf8(caso.bytes), caso.utf8) << caso.nome;
}

TEST(TextoWin1252Test, TextWithNoWin1252FormOrInvalidUtf8FailsClearly) {
    const struct {
        std::string texto;
        // Only a part of the message is compared. Positions count bytes from zero: in "a", 0xFF,
        // "b" the bad byte is at 1.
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
            // Reached only when the conversion returns; without it a missing exception would pass
            // unnoticed. It does not stop the loop, so the remaining cases still run.
            ADD_FAILURE() << "sem erro: " << caso.trecho;
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(caso.trecho), std::string::npos) << e.what();
        }
    }
}

// A text from outside fit to a column: the characters WIN1252 lacks become
// "?", then the column's count of characters (not bytes) is kept, so the
// stored text always converts and never overflows.
TEST(TextoWin1252Test, ATextFitsItsColumn) {
    const struct {
        const char* Nome;
        std::string Texto;
        std::size_t Caracteres;
        std::string Esperado;
    } casos[] = {
        {"fits", "abc", 3, "abc"},
        {"one too many", "abcd", 3, "abc"},
        {"characters of two bytes count once", "ççç", 3, "ççç"},
        {"a character WIN1252 lacks", "a✓b", 3, "a?b"},
        {"replaced, then cut", "✓✓✓✓", 2, "??"},
        {"a byte that is not UTF-8", "a\xFF" "b", 3, "a?b"},
        {"WIN1252's own above Latin-1", "€…", 2, "€…"},
        {"empty", "", 5, ""},
    };
    for (const auto& caso : casos) {
        const std::string ajustado = AjustaParaColunaWin1252(caso.Texto, caso.Caracteres);
        EXPECT_EQ(ajustado, caso.Esperado) << caso.Nome;
        // WIN1252 uses one byte per character, so the converted size is the character count: "ççç"
        // takes six bytes in UTF-8 and three here. A character left without a WIN1252 form would
        // throw and fail the test.
        EXPECT_LE(Utf8ParaWin1252(ajustado).size(), caso.Caracteres) << caso.Nome;
    }
}

}  // namespace
}  // namespace tv
