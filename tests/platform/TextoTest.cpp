/*
 * Runs the text helpers on literal inputs and compares the results byte for byte: UTF-8 to UTF-16
 * and back, letter case, trimming, and escaping of control characters. The tests share no state
 * and call plain functions, so their order does not matter.
 */
#include "platform/Texto.h"

#include <gtest/gtest.h>

#include <vector>

namespace tv {
namespace {

TEST(TextoTest, Utf8AndUtf16RoundTrip) {
    // The last pair gives its length because a string built from the bare literal would end at the
    // NUL and hold only "a".
    const std::vector<std::pair<std::string, std::u16string>> casos = {
        {"", u""},
        {"abc", u"abc"},
        {"ação", u"a\u00E7\u00E3o"},
        {"€", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& [utf8, utf16] : casos) {
        EXPECT_EQ(Utf8ParaUtf16(utf8), utf16) << utf8;
        EXPECT_EQ(Utf16ParaUtf8(utf16), utf8) << utf8;
    }
}

TEST(TextoTest, InvalidUtf8ReadsAsLatin1AndLoneSurrogatesBecomeReplacement) {
    // 0xE7 opens a three-byte sequence, but 0xE3 cannot continue it, so each byte becomes the code
    // point of its own value.
    EXPECT_EQ(Utf8ParaUtf16("\xE7\xE3o"), u"\u00E7\u00E3o");
    EXPECT_EQ(Utf8ParaUtf16("\xC0\x80"), u"\u00C0\u0080");  // overlong form
    EXPECT_EQ(Utf8ParaUtf16("\xED\xA0\x80"), u"\u00ED\u00A0\u0080");  // encoded surrogate
    EXPECT_EQ(Utf8ParaUtf16("\xE2\x82"), u"\u00E2\u0082");  // cut short
    // The expected literal is split because "\xBDa" would read the a as another hex digit.
    EXPECT_EQ(Utf16ParaUtf8(u"\xD83D" u"a"), "\xEF\xBF\xBD" "a");
}

TEST(TextoTest, CaseMappingCoversPortugueseLetters) {
    // In Latin-1, ÿ minus 0x20 would give ß, so neither may shift like the other letters.
    EXPECT_EQ(Maiusculas("ação é ÿ ß 1"), "AÇÃO É ÿ ß 1");
    // × (0xD7) sits among the capitals; adding 0x20 would turn it into ÷.
    EXPECT_EQ(Minusculas("AÇÃO É × 1"), "ação é × 1");
    EXPECT_EQ(PrimeiraMaiuscula("éPOCA de CHUVA"), "Época de chuva");
    EXPECT_EQ(PrimeiraMaiuscula(""), "");
    EXPECT_TRUE(IguaisSemCaixa("Seção", "SEÇÃO"));
    // The system's own names: UTF-8 bytes are never touched.
    EXPECT_EQ(MaiusculasAscii("ação_$1"), "AçãO_$1");
    EXPECT_TRUE(IguaisSemCaixaAscii("Gbak", "GBAK"));
    EXPECT_FALSE(IguaisSemCaixaAscii("seção", "SEÇÃO"));
    EXPECT_EQ(AparaBrancos(" \t\r\n a b \x01"), "a b");
    EXPECT_EQ(AparaBrancos("   "), "");
}

TEST(TextoTest, EscapedTextKeepsToOneQuotedLine) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"ana@empresa.test", "ana@empresa.test"},
        {"a\r\nBcc: b", "a\\r\\nBcc: b"},
        {"tab\tdel\x7f nul" + std::string(1, '\0') + "\x1b", "tab\\tdel\\x7f nul\\x00\\x1b"},
        {"\"aspas\" e \\", "\\\"aspas\\\" e \\\\"},
        {"ação \xC3", "ação \xC3"},
    };
    for (const auto& [texto, escapado] : casos) EXPECT_EQ(EscapaControles(texto), escapado) << escapado;
}

}  // namespace
}  // namespace tv
