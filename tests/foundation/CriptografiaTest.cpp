// The text scrambler with the default key: golden vectors, lengths and odd
// texts, random round trips, and its decimal-code and Base64 MIME forms.
#include "foundation/Criptografia.h"

#include <gtest/gtest.h>

#include "ApoioCriptografia.h"

#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "foundation/Definicoes.h"
#include "platform/Excecao.h"
#include "platform/RegistroArquivo.h"
#include "platform/Texto.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/RegistroTeste.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::LeArquivo;
using teste::PastaTemporaria;


// Texts scrambled with the shipped default key. The desktop program reads
// and writes the same texts: a change here breaks every stored password.
TEST_F(CriptografiaTest, GoldenVectorsOfTheDefaultKey) {
    // tamanho is a minimum length in characters, and each character becomes two in cifrado:
    // "masterkey" with 20 gives 40. Its first 18 equal the result for 9, so filling only appends.
    // Decoding must return texto without the filling.
    struct Caso {
        std::string texto;
        int32_t tamanho;
        std::string cifrado;
    };
    const std::vector<Caso> casos = {
        {"", 0, ""},
        {"", 4, "00HIODCL"},
        {"a", 1, "16"},
        {"SYSDBA", 6, "35NWF55COEHC"},
        {"masterkey", 9, "D6OJJCLUGKMPLDMKFK"},
        {"masterkey", 20, "D6OJJCLUGKMPLDMKFKEG538GCLDGFALEBD63GDKF"},
        {"Senha@2026!", 11, "35RVAABKGSGBBJVQHHQUGH"},
        {"ação", 4, "1676RFDC"},
        {"abcde", 3, "16AEHFEHJC"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(cripto.encriptaString(c.texto, c.tamanho), c.cifrado) << c.texto << " " << c.tamanho;
        EXPECT_EQ(cripto.decriptaString(c.cifrado), c.texto) << c.cifrado;
    }
}

// A length shorter than the text, or negative, adds no filling: "ab" with -5 still gives 4
// characters. Dropping the last character of "35NWF55COEHC" leaves five pairs and a lone one,
// hence "SYSDB". The euro sign, U+20AC, comes back as U+00AC.
TEST_F(CriptografiaTest, LengthsFillingAndOddTexts) {
    EXPECT_EQ(cripto.encriptaString("abcde", 3).size(), 10u);  // a longer text is not cut
    EXPECT_EQ(cripto.encriptaString("ab", -5).size(), 4u);
    EXPECT_EQ(cripto.encriptaString("ação", 0).size(), 8u);  // characters, not UTF-8 bytes
    EXPECT_EQ(cripto.decriptaString("00HIODCL"), "");
    // The lone last character of an odd-length text decodes to code 0 and
    // the text is cut there.
    EXPECT_EQ(cripto.decriptaString("35NWF55COEHC7"), "SYSDBA");
    EXPECT_EQ(cripto.decriptaString("35NWF55COEH"), "SYSDB");
    // Characters outside the alphabet count as digit 0.
    EXPECT_EQ(cripto.decriptaString("zz16"), cripto.decriptaString("0016"));
    // Only the low byte of a character above 255 is kept.
    EXPECT_EQ(cripto.decriptaString(cripto.encriptaString("€", 1)), "\u00AC");
}

// Code 0 is left out of the random texts because decoding cuts the text there, and codes above 255
// because they lose their high byte. The fixed seed repeats the same texts, so a failure can be
// reproduced.
TEST_F(CriptografiaTest, RandomTextsBelowCode256RoundTrip) {
    std::mt19937 gerador(20261214);
    std::uniform_int_distribution<int> codigo(1, 255), tamanho(0, 40);
    for (int i = 0; i < 500; ++i) {
        std::u16string texto(static_cast<size_t>(tamanho(gerador)), u' ');
        for (auto& c : texto) c = static_cast<char16_t>(codigo(gerador));
        const std::string utf8 = Utf16ParaUtf8(texto);
        const int32_t preenchido = tamanho(gerador);
        const std::string cifrado = cripto.encriptaString(utf8, preenchido);
        // Text length and filling are drawn separately, so either may be the larger. Length counts
        // UTF-16 units, not UTF-8 bytes: 10 units filled to 25 give 50 characters.
        ASSERT_EQ(cifrado.size(), 2 * std::max<size_t>(texto.size(), static_cast<size_t>(preenchido)));
        ASSERT_EQ(cifrado.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        ASSERT_EQ(cripto.decriptaString(cifrado), utf8) << cifrado;
    }
}


// Each character becomes three decimal digits, written from the last character to the first: "AB"
// is 066 then 065. The text is first cut or filled with spaces to tamanho, so "A" with 3 is "A  "
// and comes out as 032032065. Decoding reverses the order but keeps the spaces.
TEST_F(CriptografiaTest, DecimalCodeEncoding) {
    const std::vector<std::tuple<std::string, uint16_t, std::string>> casos = {
        {"AB", 2, "066065"}, {"A", 3, "032032065"}, {"ABC", 2, "066065"}, {"ç", 1, "231"},
        {"", 0, ""},         {"Ͼ", 1, "1014"},
    };
    for (const auto& [texto, tamanho, codigos] : casos) {
        // A row whose codes are not 3 x tamanho long stands for a character that needs four
        // digits. It must raise, and its codes are not compared.
        if (codigos.size() != 3u * tamanho) {
            EXPECT_THROW(cripto.EncriptaASCII(texto, tamanho), EConvertError) << texto;
            continue;
        }
        EXPECT_EQ(cripto.EncriptaASCII(texto, tamanho), codigos) << texto;
    }
    EXPECT_EQ(cripto.DecriptaASCII("066065", 2), "AB");
    EXPECT_EQ(cripto.DecriptaASCII("032032065", 3), "A  ");
    EXPECT_EQ(cripto.DecriptaASCII("231", 1), "ç");
    EXPECT_EQ(cripto.DecriptaASCII("066065999", 2), "AB");  // past 3 x pTamanho is not read
    EXPECT_EQ(cripto.DecriptaASCII("", 0), "");
    // Too few digits raise ERangeError, while a group that is not three plain digits raises
    // EConvertError. Blanks and signs are refused too, though common number parsers accept them.
    EXPECT_THROW(cripto.DecriptaASCII("06606", 2), ERangeError);
    EXPECT_THROW(cripto.DecriptaASCII("", 1), ERangeError);
    EXPECT_THROW(cripto.DecriptaASCII("06a065", 2), EConvertError);
    EXPECT_THROW(cripto.DecriptaASCII("066 65", 2), EConvertError);
    EXPECT_THROW(cripto.DecriptaASCII("-66065", 2), EConvertError);
}

// Unlike the scrambler, this form works on the UTF-8 bytes: "ação" has 4 characters but 6 bytes,
// so it gives 8 Base64 characters without padding.
TEST_F(CriptografiaTest, Base64MimeForm) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}, {"ação", "YcOnw6Nv"},
    };
    for (const auto& [texto, base64] : casos) {
        EXPECT_EQ(cripto.EncriptaBase64(texto), base64) << texto;
        EXPECT_EQ(cripto.DecriptaBase64(base64), texto) << base64;
    }
    std::string longo;
    // Every byte value occurs once, zero included, so neither direction may treat a zero byte as
    // the end of the text.
    for (int i = 0; i < 256; ++i) longo += static_cast<char>(i);
    const std::string codificado = cripto.EncriptaBase64(longo);
    size_t inicio = 0, linhas = 0;
    // 256 bytes make 86 groups of four, 344 characters. Lines of 76 give four full ones, 304
    // characters, and a last one of 40 with no line break after it. When the loop ends, inicio
    // points at that last line.
    for (size_t fim; (fim = codificado.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2, ++linhas)
        EXPECT_EQ(fim - inicio, 76u);
    EXPECT_EQ(linhas, 4u);
    EXPECT_EQ(codificado.size() - inicio, 344u - 4 * 76);
    EXPECT_EQ(cripto.DecriptaBase64(codificado), longo);
    // Line breaks are skipped, whether CRLF or a lone LF. Other foreign characters, data after the
    // padding and a single leftover character raise.
    EXPECT_EQ(cripto.DecriptaBase64("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_THROW(cripto.DecriptaBase64("Zm9v!"), EConvertError);
    EXPECT_THROW(cripto.DecriptaBase64("Zg==Zg=="), EConvertError);
    EXPECT_THROW(cripto.DecriptaBase64("Z"), EConvertError);
}

}  // namespace
}  // namespace tv
