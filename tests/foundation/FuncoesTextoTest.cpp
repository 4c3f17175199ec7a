// Padding, cutting, digits and character classes of the toolbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Funcoes.h"

namespace tv {
namespace {

using F = TFuncoes;

struct CasoTexto {
    std::string obtido;
    std::string esperado;
};

// The calls under test run while the caller builds the table, so one that throws ends the test
// before a single row is compared. A mismatch does not stop the loop, and the printed index counts
// rows from 0.
void ConfereTabela(const std::vector<CasoTexto>& pCasos) {
    for (size_t i = 0; i < pCasos.size(); ++i) EXPECT_EQ(pCasos[i].obtido, pCasos[i].esperado) << "case " << i;
}

// The file is UTF-8, where "ação" is 4 characters in 6 bytes: PadL to 5 must add one space, while
// a byte count would cut it. PadL keeps the right end of a long text, PadR and PadC the left end.
// PadC puts the odd space on the left: "ab" in 5 has 3 spare, 2 before and 1 after.
TEST(FuncoesTextoTest, PaddingAndCuttingCountCharactersNotBytes) {
    // AdicionaQuebraLinha adds a break after each full group, even at the end of the text, but
    // none after a shorter rest ("de"); a width of 0 changes nothing. ReduzTamanhoPatchFile keeps
    // the file name whole even when it is longer than the limit, as with 5.
    ConfereTabela({
        {F::PadL("abc", 5), "  abc"},
        {F::PadL("abcdef", 3), "def"},
        {F::PadL("ação", 2), "ão"},
        {F::PadL("ação", 5), " ação"},
        {F::PadL("abc", 0), ""},
        {F::PadR(" ab ", 5), "ab   "},
        {F::PadR("abcdef", 3), "abc"},
        {F::PadR("ação", 6), "ação  "},
        {F::PadR("ab  cd", 3), "ab "},  // cut first, then trimmed, then padded
        {F::PadC("ab", 5), "  ab "},
        {F::PadC("ab", 4), " ab "},
        {F::PadC("abc", 2), "ab"},
        {F::PadC("é", 3), " é "},
        {F::RetornaEspaco(3), "   "},
        {F::RetornaEspaco(-1), ""},
        {F::CopyRight("ação", 3), "ção"},
        {F::CopyRight("ab", 5), "ab"},
        {F::StrZero("12345", 3), "345"},
        {F::ReduzTamanhoPatchFile("/home/user/pasta/arquivo.txt", 20), "/home/../arquivo.txt"},
        {F::ReduzTamanhoPatchFile("/home/user/pasta/arquivo.txt", 25), "/home/user/pasta/arquivo.txt"},
        {F::ReduzTamanhoPatchFile("/home/user/pasta/arquivo.txt", 5), "../arquivo.txt"},
        {F::AdicionaQuebraLinha("abcdef", 3), "abc\r\ndef\r\n"},
        {F::AdicionaQuebraLinha("ãbçde", 3), "ãbç\r\nde"},
        {F::AdicionaQuebraLinha("abc", 0), "abc"},
        {F::EliminaEspacoDuplo("  a   b  c  "), "a b c "},
        {F::Troca("a.b.c", ".", "--"), "a--b--c"},
        {F::Troca("aAa", "a", "x"), "xAx"},
        {F::Troca("abc", "", "x"), "abc"},
    });
    // Positions count from 1, which leaves 0 free to mean not found: the last "ab" of "xabyab"
    // starts at index 4, so the answer is 5. An empty search text also gives 0.
    EXPECT_EQ(F::PosLast("ab", "xabyab"), 5);
    EXPECT_EQ(F::PosLast("z", "abc"), 0);
    EXPECT_EQ(F::PosLast("", "abc"), 0);
}

// The first start marker counts and the end is searched only after it, so the second pair around
// "w" is ignored. The last argument keeps the markers in the result. Without them, "[]" gives the
// same empty text as a missing marker, so a caller cannot tell the two apart.
TEST(FuncoesTextoTest, ContentBetweenMarkersNeedsBothMarkers) {
    ConfereTabela({
        {F::RetornarConteudoEntre("x<a>y</a>z<a>w</a>", "<a>", "</a>", false), "y"},
        {F::RetornarConteudoEntre("x<a>y</a>z", "<a>", "</a>", true), "<a>y</a>"},
        {F::RetornarConteudoEntre("</a>x<a>y", "<a>", "</a>", false), ""},  // no end after the start
        {F::RetornarConteudoEntre("</a>x<a>y", "<a>", "</a>", true), ""},
        {F::RetornarConteudoEntre("xy", "<a>", "</a>", true), ""},
        {F::RetornarConteudoEntre("[]", "[", "]", false), ""},
    });
}

TEST(FuncoesTextoTest, DigitsAndBytes) {
    // RetiraZeroAEsquerda reads the text as a signed 32-bit number, so 2147483648, one past the
    // maximum, gives empty text just like letters or a leading space. In the AsciiToHex row the
    // literal is split because "A" would otherwise be read as another digit of the \xff escape.
    ConfereTabela({
        {F::SoNumero("12.3-4a/5"), "12345"},
        {F::RetiraZeroAEsquerda("000123"), "123"},
        {F::RetiraZeroAEsquerda("-007"), "-7"},
        {F::RetiraZeroAEsquerda("+0"), "0"},
        {F::RetiraZeroAEsquerda("12a"), ""},
        {F::RetiraZeroAEsquerda(" 12"), ""},
        {F::RetiraZeroAEsquerda("2147483648"), ""},
        {F::RetiraZeroAEsquerda(""), ""},
        {F::AsciiToHex(std::string("\x01\xff" "A", 3)), "01FF41"},
        {F::StrToAnsiChar("ação"), "ação"},
    });
    // Empty text counts as numeric, so a caller that needs at least one digit must test for that
    // itself.
    EXPECT_TRUE(F::isNumero(""));
    EXPECT_TRUE(F::isNumero("0123456789"));
    // Only the last of 301 characters is wrong, which shows that the whole text is examined
    // whatever its length.
    EXPECT_FALSE(F::isNumero(std::string(300, '7') + "a"));
    EXPECT_FALSE(F::isNumero("1 2"));
    EXPECT_EQ(F::CharToInt('7'), 7);
    // A letter is not refused: the result is the distance from '0' in the character table, 65 - 48
    // = 17, and not the hexadecimal value 10.
    EXPECT_EQ(F::CharToInt('A'), 17);
    EXPECT_EQ(F::IntToChar(7), '7');
}

TEST(FuncoesTextoTest, IsCaractereTestsTheClassesInOrderAndReplacesAnAccentedLetter) {
    using C = TCaractere;
    struct Caso {
        std::string caractere;
        TCaracteres classes;
        bool esperado;
        std::string depois;
    };
    // ccAlfa alone answers false for "ç" but changes the caller's text to "c". Followed by
    // ccNormais, the plain letter matches, the answer is true and the caller's text keeps its
    // accent. The order of the classes therefore matters.
    const std::vector<Caso> casos = {
        {"&", {C::ccEspeciais}, true, "&"},
        {"©", {C::ccEspeciais}, true, "©"},
        {"?", {C::ccSimbolos}, true, "?"},
        {"?", {C::ccEspeciais}, false, "?"},
        {"ç", {C::ccAlfa}, false, "c"},
        {"€", {C::ccAlfa}, false, "C"},
        {"ç", {C::ccAlfa, C::ccNormais}, true, "ç"},
        {"a", {C::ccNormais}, true, "a"},
        {"b", {C::ccNormais}, false, "b"},
        {"ç", {C::ccNormais}, false, "ç"},
        {"", {C::ccNormais}, false, ""},
    };
    for (const auto& caso : casos) {
        // IsCaractere may write to its argument, so it gets a copy and the table row stays intact
        // for the failure message.
        std::string c = caso.caractere;
        EXPECT_EQ(F::IsCaractere(c, caso.classes), caso.esperado) << caso.caractere;
        EXPECT_EQ(c, caso.depois) << caso.caractere;
    }
}

TEST(FuncoesTextoTest, RemovingCharacterClasses) {
    using C = TCaractere;
    // TrocaAcento trims before it drops the "º", so the space that stood before the sign survives
    // in "Acao ". RemoveCaracteresEspeciais cleans up spaces after the removal, so nothing is left
    // behind where "©" stood.
    ConfereTabela({
        // Every character special: the symbol step starts again from the text.
        {F::RetiraCaracteres("ª©", {C::ccEspeciais, C::ccSimbolos}), "ª©"},
        {F::RetiraCaracteres("ª©!", {C::ccEspeciais, C::ccSimbolos}), ""},
        {F::RetiraCaracteres("ª©", {C::ccEspeciais}), ""},
        {F::RetiraCaracteres("Ação!", {C::ccAlfa}), "Acao!"},
        {F::RetiraCaracteres("Ação!", {C::ccAlfa, C::ccNormais}), "!"},
        {F::RetiraCaracteres("a<b>/c", {C::ccSimbolosPerigosos}), "ab/c"},
        {F::RetiraCaracteres("a<b>/c", {C::ccSimbolos}), "abc"},
        {F::RetiraCaracteres("Ação", {}), "Ação"},
        {F::TrocaAcento("  Ação º "), "Acao "},
        {F::TrocaAcento("ÀÉÎÕÜÇÝŸÑ€"), "AEIOUCYYNC"},
        {F::RemoveCaracteresEspeciais("  Ação   <b>  ©"), "Acao b"},
        {F::RemoveCaracteresEspeciais(""), ""},
    });
}

TEST(FuncoesTextoTest, XmlReferencesAreDecodedUntilOneCannotBeRead) {
    // Decoded text is read again: "&#38;" becomes "&", which joins the following "#65;" into a new
    // reference and ends as "A". A reference to character 0 stops the decoding too, and the named
    // one after it stays as written.
    ConfereTabela({
        {F::ConverteEspecialXMLToStr("&#65;&quot;"), "A\""},
        {F::ConverteEspecialXMLToStr("&#233;t&#233; &#8364;"), "été €"},
        {F::ConverteEspecialXMLToStr("a &amp; b &lt;c&gt;"), "a && b <c>"},
        {F::ConverteEspecialXMLToStr("x;&#66;"), "x;B"},
        // A reference with letters stops the decoding; the quote stays.
        {F::ConverteEspecialXMLToStr("&#65;&#x41;&quot;"), "A&#x41;&quot;"},
        {F::ConverteEspecialXMLToStr("&#65"), "&#65"},
        {F::ConverteEspecialXMLToStr("&#0;&quot;"), "&#0;&quot;"},
        {F::ConverteEspecialXMLToStr("&#38;#65;"), "A"},
    });
}

}  // namespace
}  // namespace tv
