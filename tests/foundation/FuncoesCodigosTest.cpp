// Codes, masks, numbers and amounts in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"

namespace tv {
namespace {

using F = TFuncoes;

TEST(FuncoesCodigosTest, Base26AndBase36AtTheirLimits) {
    // This numbering has no digit for zero: after Z (26) comes AA (27), and 702 = 26 * 26 + 26 is
    // ZZ, so 703 needs a third letter. 18278 = 26 + 676 + 17576 is the last with three. Zero and
    // negative numbers give an empty text.
    const std::vector<std::pair<int64_t, std::string>> base26 = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {702, "ZZ"}, {703, "AAA"}, {18278, "ZZZ"}, {0, ""}, {-5, ""},
    };
    for (const auto& [numero, letras] : base26) EXPECT_EQ(F::Base26(numero), letras) << numero;

    struct Caso {
        int64_t numero;
        int32_t casas;
        std::string esperado;  // "!" : raises "Limite excedido."
    };
    // The result is padded with zeros to the given places, and a number that needs more raises
    // instead of being cut: 46655 is 36 * 36 * 36 - 1 and fills three places, 46656 does not fit.
    // Zero in no places is an empty text, while 1 in no places raises.
    const std::vector<Caso> base36 = {
        {35, 1, "Z"},     {36, 1, "!"},     {0, 3, "000"},  {36, 2, "10"},  {46655, 3, "ZZZ"},
        {46656, 3, "!"},  {-1, 2, "!"},     {0, 0, ""},     {1, 0, "!"},
        {std::numeric_limits<int64_t>::max(), 13, "1Y2P0IJ32E8E7"},
        {std::numeric_limits<int64_t>::max(), 12, "!"},
    };
    for (const auto& caso : base36) {
        if (caso.esperado == "!") {
            try {
                F::Base36(caso.numero, caso.casas);
                // Without this line a call that returned normally would let the case pass
                // unnoticed.
                ADD_FAILURE() << caso.numero << " in " << caso.casas << " places did not raise";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Limite excedido.");
            }
        } else {
            EXPECT_EQ(F::Base36(caso.numero, caso.casas), caso.esperado) << caso.numero;
        }
    }
}

TEST(FuncoesCodigosTest, StrCryptIsItsOwnInverseAndNeverWritesAZeroByte) {
    const std::string texto = "Relatório 2026: ABC";
    const std::string chave = "chave";
    const std::string cifrado = F::StrCrypt(texto, chave);
    EXPECT_NE(cifrado, texto);
    EXPECT_EQ(cifrado.find('\0'), std::string::npos);
    EXPECT_EQ(F::StrCrypt(cifrado, chave), texto);
    // Each byte is combined with its key byte by exclusive or: 'B' (0x42) with 'A' (0x41) gives
    // 0x03. 'A' with 'A' would give 0, so the byte is kept; decoding meets the same equality and
    // keeps it again.
    EXPECT_EQ(F::StrCrypt("AB", "A"), std::string("A\x03"));  // a byte equal to its key byte stays
    EXPECT_EQ(F::StrCrypt("", "k"), "");
    EXPECT_EQ(F::StrCrypt("abc", ""), "abc");
}

TEST(FuncoesCodigosTest, DescriptaReadsTheGroupsBackwardsAndNeverPastTheEnd) {
    // Each character is a group of three decimal digits and the last group comes first: 065 is 'A'
    // and 066 is 'B', so "066065" reads "AB".
    EXPECT_EQ(F::Descripta("066065", 2), "AB");
    // The second argument is the number of characters to read, so whatever follows those groups is
    // not looked at.
    EXPECT_EQ(F::Descripta("066065XYZ", 2), "AB");
    // Code 231 is ç in Latin-1, and the expected literal is text in this source's encoding, so the
    // code is converted and not copied as one raw byte.
    EXPECT_EQ(F::Descripta("231", 1), "ç");
    EXPECT_EQ(F::Descripta("", 0), "");
    // Two groups need six digits. Five raise a range error before anything is read past the end,
    // while a non-digit inside a group is a conversion error.
    EXPECT_THROW(F::Descripta("06606", 2), ERangeError);
    EXPECT_THROW(F::Descripta("06a065", 2), EConvertError);
}

TEST(FuncoesCodigosTest, MasksAndLayouts) {
    // Eleven digits take the CPF layout and fourteen the CNPJ one; a short number keeps the CPF
    // punctuation with spaces in the empty places. For MontaMascara the first number is the length
    // of the whole mask, separators and point included: 8 with 2 decimals gives "#,##0.00", eight
    // characters. With no decimals the point stays at the end.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {F::FormataCNPJCPF("52998224725"), "529.982.247-25"},
        {F::FormataCNPJCPF("11222333000181"), "11.222.333/0001-81"},
        {F::FormataCNPJCPF("529.982.247-25"), "529.982.247-25"},
        {F::FormataCNPJCPF("123"), "123.   .   -  "},
        {F::MontaMascara(8, 2), "#,##0.00"},
        {F::MontaMascara(6, 2), "##0.00"},
        {F::MontaMascara(4, 0), "##0."},
        {F::MontaMascara(5, 0), ",##0."},
        {F::MontaMascara(9, 0), "####,##0."},
        {F::MontaMascara(10, 0), "#,###,##0."},
        {F::MontaMascara(12, 2), "#,###,##0.00"},
        {F::MontaMascara(2, 0), "#."},
    };
    // The results are already computed in the table, so the index is what identifies a failing
    // case.
    for (size_t i = 0; i < casos.size(); ++i) EXPECT_EQ(casos[i].first, casos[i].second) << "case " << i;
}

TEST(FuncoesCodigosTest, TruncCutsAndDivisionIsSafe) {
    // The cut goes towards zero, so -2.999 becomes -2.99, and negative places act like 0. The last
    // case guards against binary rounding: 1.15 * 100 is 114.99999999999999 as a double, and
    // cutting that directly would give 1.14 instead of 1.15.
    const std::vector<std::tuple<double, int32_t, double>> casos = {
        {1.15, 1, 1.1},   {1.999, 2, 1.99}, {-2.999, 2, -2.99}, {2.675, 2, 2.67}, {5, 2, 5},
        {0.1 + 0.2, 2, 0.3}, {1e-20, 2, 0}, {123456.789, 0, 123456}, {123456.789, -1, 123456}, {1.15, 2, 1.15},
    };
    for (const auto& [valor, casas, esperado] : casos) EXPECT_DOUBLE_EQ(F::Trunc(valor, casas), esperado) << valor;
    EXPECT_EQ(F::Trunc(std::nan(""), 2), 0);
    EXPECT_EQ(F::DivisaoSegura(1, 0), 0);
    EXPECT_EQ(F::DivisaoSegura(1, 4), 0.25);
    // The quotient overflows to infinity, which is answered with 0 just like a division by zero.
    EXPECT_EQ(F::DivisaoSegura(1e308, 1e-308), 0);
}

TEST(FuncoesCodigosTest, AmountsInWords) {
    struct Caso {
        double valor;
        bool moeda;
        int32_t tipo;
        std::string esperado;
    };
    // "de" comes before the currency only when nothing follows the millions or billions: 1000000
    // is "um milhão de reais", 1001000 ends in "um mil reais". Without currency the cents are
    // dropped and zero is "zero"; with currency an amount below one cent gives an empty text. tipo
    // 1 switches the currency names to dollars.
    const std::vector<Caso> casos = {
        {1234567.89, true, 0,
         "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e oitenta e nove centavos"},
        {1234567.89, false, 0, "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete"},
        {1234567.89, true, 1,
         "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete dolares americanos e oitenta e "
         "nove cents"},
        {0, false, 0, "zero"},
        {0, true, 0, ""},
        {0.001, true, 0, ""},
        {0.5, true, 0, "cinqüenta centavos"},
        {0.01, true, 0, "um centavo"},
        {1, true, 0, "um real"},
        {1.01, true, 1, "um dolar americano e um cent"},
        {1.5, true, 0, "um real e cinqüenta centavos"},
        {100, true, 0, "cem reais"},
        {101, true, 0, "cento e um reais"},
        {115, true, 0, "cento e quinze reais"},
        {210, false, 0, "duzentos e dez"},
        {1001, false, 0, "um mil e um"},
        {21100, false, 0, "vinte e um mil e cem"},
        {1000000, true, 0, "um milhão de reais"},
        {2000000000, true, 0, "dois bilhões de reais"},
        {2000000000.10, true, 0, "dois bilhões de reais e dez centavos"},
        {5002003000, false, 0, "cinco bilhões e dois milhões e três mil"},
        {1001000, true, 0, "um milhão e um mil reais"},
        {999999999999.99, true, 0,
         "novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, novecentos e noventa e nove "
         "mil, novecentos e noventa e nove reais e noventa e nove centavos"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(F::ValorPorExtenso(caso.valor, caso.moeda, caso.tipo), caso.esperado) << caso.valor;
    EXPECT_THROW(F::ValorPorExtenso(-1, true, 0), EConvertError);
    // The largest group is billions, so 1e12 is the first amount with no words; 999999999999.99
    // above is still accepted.
    EXPECT_THROW(F::ValorPorExtenso(1e12, true, 0), EConvertError);
    EXPECT_THROW(F::ValorPorExtenso(std::nan(""), true, 0), EConvertError);
}

TEST(FuncoesCodigosTest, RandomCodesUseTheirAlphabets) {
    // The numbers 1 to 10 written one after another: eleven characters, with '1' twice. A code is
    // these characters in another order, so sorting both sides makes them comparable.
    std::string esperado = "12345678910";
    std::sort(esperado.begin(), esperado.end());
    const std::string codigo = F::geraCodigoAleatorio();
    std::string ordenado = codigo;
    std::sort(ordenado.begin(), ordenado.end());
    EXPECT_EQ(ordenado, esperado) << codigo;
    // Fails only if both new codes equal the first one, so a single chance repetition does not
    // break the test.
    EXPECT_NE(F::geraCodigoAleatorio() + F::geraCodigoAleatorio(), codigo + codigo);

    // The position in this list is the tipo passed to GeraStringHash, so the order must follow the
    // function's numbering.
    const std::vector<std::string> alfabetos = {
        "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
        "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "1234567890abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
        "1234567890",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "abcdefghijklmnopqrstuvwxyz",
    };
    for (int32_t tipo = 0; tipo < 7; ++tipo) {
        const std::string texto = F::GeraStringHash(500, tipo);
        ASSERT_EQ(texto.size(), 500u);
        EXPECT_EQ(texto.find_first_not_of(alfabetos[tipo]), std::string::npos) << tipo;
        // 500 draws reach most of the alphabet.
        EXPECT_GT(std::count_if(alfabetos[tipo].begin(), alfabetos[tipo].end(),
                                [&](char c) { return texto.find(c) != std::string::npos; }),
                  static_cast<long>(alfabetos[tipo].size() * 3 / 4))
            << tipo;
    }
    // A tipo outside 0 to 6 gives an empty text and no error.
    EXPECT_EQ(F::GeraStringHash(10, 7), "");
    EXPECT_EQ(F::GeraStringHash(10, -1), "");
    EXPECT_EQ(F::GeraStringHash(0, 0), "");
}

}  // namespace
}  // namespace tv
