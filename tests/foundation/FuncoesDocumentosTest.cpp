// CPF, CNPJ, access keys, GTIN/EAN codes, GS1 prefixes and unit codes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"

namespace tv {
namespace {

using F = TFuncoes;

// The near misses change one check digit at a time: 52998224725 fails as ...24 in the second digit
// and as ...15 in the first. Punctuation is refused rather than stripped, and a valid CPF does not
// pass as a CNPJ.
TEST(FuncoesDocumentosTest, CpfAndCnpj) {
    struct Caso {
        std::string numero;
        TTipoPessoa tipo;
        bool valido;
    };
    const std::vector<Caso> casos = {
        {"52998224725", TTipoPessoa::tpFisica, true},
        {"52998224724", TTipoPessoa::tpFisica, false},
        {"52998224715", TTipoPessoa::tpFisica, false},
        {"11111111111", TTipoPessoa::tpFisica, false},  // passes the check digits, all equal
        {"529.982.247-25", TTipoPessoa::tpFisica, false},
        {"5299822472", TTipoPessoa::tpFisica, false},
        {"529982247250", TTipoPessoa::tpFisica, false},
        {"", TTipoPessoa::tpFisica, false},
        {"11222333000181", TTipoPessoa::tpJuridica, true},
        {"11222333000182", TTipoPessoa::tpJuridica, false},
        {"11222333000191", TTipoPessoa::tpJuridica, false},
        {"00000000000000", TTipoPessoa::tpJuridica, false},
        {"11.222.333/0001-81", TTipoPessoa::tpJuridica, false},
        {"52998224725", TTipoPessoa::tpJuridica, false},
        {"1122233300018a", TTipoPessoa::tpJuridica, false},
    };
    for (const auto& caso : casos) EXPECT_EQ(F::ValidaCNPJCPF(caso.numero, caso.tipo), caso.valido) << caso.numero;
    // Weights run 2 to 9 from the right and start over. For 112223330001 the sum is 102, remainder
    // 3, digit 11 - 3 = 8. With that 8 appended the sum is 120, remainder 10, digit 1, which gives
    // the ending 81 of the valid CNPJ above.
    EXPECT_EQ(F::Mod11("112223330001"), "8");
    // Blanks around the number are ignored, unlike a letter within it, which raises.
    EXPECT_EQ(F::Mod11(" 1122233300018 "), "1");
    // A sum of 0 leaves remainder 0, and the digit is then 0 and not 11.
    EXPECT_EQ(F::Mod11("0"), "0");
    EXPECT_THROW(F::Mod11("12a"), EConvertError);
}

// The CNPJ of letters and digits: each character worth its code minus 48
// in the same modulus-11 rule, a CNPJ of digits only being the special case.
TEST(FuncoesDocumentosTest, AlphanumericCnpj) {
    // For 12ABC34501DE, A counts 17 and E counts 21. The weighted sum is 459, remainder 8, first
    // digit 3; with the 3 appended it is 424, remainder 6, second digit 5. Hence the valid ending
    // 35.
    const struct {
        const char* numero;
        bool valido;
    } casos[] = {
        {"12ABC34501DE35", true},
        {"11222333000181", true},  // digits only: the same rule
        {"AAAAAAAAAAAA00", false},
        {"12ABC34501DE36", false},  // second check digit
        {"12ABC34501DE45", false},  // first check digit
        {"12ABD34501DE35", false},  // a letter changed
        {"12abc34501de35", false},  // letters are upper case
        {"12ABC34501DE3A", false},  // check digits are digits
        {"12.ABC.345/01DE-35", false},
        {"12ABC34501DE3", false},
        {"12ABC34501DE350", false},
        {"12ABC3450*DE35", false},
        {"00000000000000", false},
        {"", false},
    };
    for (const auto& caso : casos) EXPECT_EQ(F::ValidaCNPJAlfanumerico(caso.numero), caso.valido) << caso.numero;
    // A CNPJ with letters is never one of digits only.
    EXPECT_FALSE(F::ValidaCNPJCPF("12ABC34501DE35", TTipoPessoa::tpJuridica));
}

// The 44 digits are cut by position into 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1. The check digit
// follows the same modulus 11 over the first 43: here the sum is 462, an exact multiple of 11, so
// the digit is 0.
TEST(FuncoesDocumentosTest, AccessKeys) {
    TChaveAcesso chave;
    // Fatal on failure, since the checks that follow read the fields this call fills.
    ASSERT_TRUE(F::ValidaChaveAcesso("35240111222333000181550010000001231123456780", chave));
    EXPECT_EQ(chave.UF, "35");
    EXPECT_EQ(chave.AAMM, "2401");
    EXPECT_EQ(chave.CNPJ, "11222333000181");
    // CPF is filled for a company's key too: it is the last 11 of the same 14 digits as CNPJ.
    EXPECT_EQ(chave.CPF, "22333000181");
    EXPECT_EQ(chave.Modelo, "55");
    EXPECT_EQ(chave.Serie, "001");
    EXPECT_EQ(chave.NumeroDFe, "000000123");
    EXPECT_EQ(chave.FormaEmissao, "1");
    EXPECT_EQ(chave.CodigoNumerico, "12345678");
    EXPECT_EQ(chave.DV, "0");
    EXPECT_FALSE(F::ChaveAcessoIncompleta(chave));
    // An issuer that is a person: a valid CPF in the last 11 digits.
    EXPECT_TRUE(F::ValidaChaveAcesso("35240100052998224725550010000001231123456782", chave));

    // The rows also fix the order of the checks. With UF 10 the sum drops to 439 and the final 0
    // is no longer the right check digit, yet the UF is what gets reported. The same holds for the
    // altered CNPJ.
    const std::vector<std::pair<std::string, std::string>> invalidas = {
        {"3524011122233300018155001000000123112345678", "A chave de acesso deve possuir 44 dígitos."},
        {"352401112223330001815500100000012311234567800", "A chave de acesso deve possuir 44 dígitos."},
        {"10240111222333000181550010000001231123456780", "A UF da chave de acesso é inválida."},
        {"35241311222333000181550010000001231123456780", "A data de emissão da chave de acesso é inválida"},
        {"3524AB11222333000181550010000001231123456780", "A data de emissão da chave de acesso é inválida"},
        {"35240111222333000182550010000001231123456780", "O CNPJ/CPF da chave de acesso é inválido."},
        {"35240111222333000181550010000001231123456781", "O digito verificador da chave de acesso é inválido"},
    };
    for (const auto& [texto, mensagem] : invalidas) {
        try {
            F::ValidaChaveAcesso(texto, chave);
            ADD_FAILURE() << texto << " passed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), mensagem) << texto;
        }
    }
    // A letter outside the date and issuer surfaces as a conversion error, not as one of the
    // messages above.
    EXPECT_THROW(F::ValidaChaveAcesso("352401112223330001815500100000012311234567X0", chave), EConvertError);
    TChaveAcesso semNumero = chave;
    // Spaces alone count as a missing field.
    semNumero.NumeroDFe = "  ";
    EXPECT_TRUE(F::ChaveAcessoIncompleta(semNumero));
    TChaveAcesso semCpf = chave;
    // An empty CPF does not make the key incomplete.
    semCpf.CPF.clear();
    EXPECT_FALSE(F::ChaveAcessoIncompleta(semCpf));
}

// Weights 1 and 3 alternate up to the check digit: 789100031550 sums to 73, and 7 more reach 80,
// so 7891000315507 is valid. The valid rows have 8, 12, 13 or 14 digits. Surrounding blanks are
// not trimmed here: a trailing one makes the code invalid.
TEST(FuncoesDocumentosTest, EanCodes) {
    const std::vector<std::pair<std::string, bool>> casos = {
        {"7891000315507", true},   {"7891000315508", false}, {"96385074", true},       {"96385075", false},
        {"036000291452", true},    {"17891000315504", true}, {"00012345678905", true}, {"0360002914", false},
        {"03600029145", false},    {"789100031550", false},  {"789100031550 ", false}, {"78910003155O7", false},
        {"963850741", false},      {"", false},
    };
    for (const auto& [codigo, valido] : casos) EXPECT_EQ(F::ValidaCodigoEAN(codigo), valido) << codigo;
    EXPECT_TRUE(F::ValidaPrefixoEANNacional(" 7891000315507"));
    // Only the prefix is judged: the check digit for 790000000000 would be 6, yet the code passes
    // with 0.
    EXPECT_TRUE(F::ValidaPrefixoEANNacional("7900000000000"));
    EXPECT_FALSE(F::ValidaPrefixoEANNacional("7880000000000"));
}

// The prefixes no GS1 range covers.
const char* const Lacunas =
    "140-199 381-382 384 386 388 390-399 441-449 472-473 510-519 522-527 532-534 536-538 550-559 561-568 "
    "580-589 591-593 595-598 602 605-607 610 612 614 617 630-639 650-689 710-728 747-749 751-753 756-758 772 "
    "774 776 781-783 785 787-788 791-799 851-857 861-864 866 881-883 886-887 889 891-892 894-895 897-898 "
    "920-929 952-954 956-957 959 970-976 985-989";

// Builds the expected answer for each prefix from 000 to 999 out of Lacunas, then compares it with
// the function under test.
TEST(FuncoesDocumentosTest, GS1PrefixesCoverEveryPrefixButTheGaps) {
    std::vector<bool> emUso(1000, true);
    std::istringstream lacunas(Lacunas);
    for (std::string faixa; lacunas >> faixa;) {
        const size_t traco = faixa.find('-');
        const int inicio = std::stoi(faixa.substr(0, traco));
        // An item without a dash, such as 772, is a range of one prefix.
        const int fim = traco == std::string::npos ? inicio : std::stoi(faixa.substr(traco + 1));
        for (int p = inicio; p <= fim; ++p) emUso[p] = false;
    }
    // Prefix 000 is left out of Lacunas but is expected to fail here, because the code built for
    // it is all zeros.
    emUso[0] = false;
    // Pins the size of the table, so a range added, split or merged must be matched here.
    EXPECT_EQ(RangesPrefixGTIN().size(), 127u);
    for (int prefixo = 0; prefixo < 1000; ++prefixo) {
        char codigo[16];
        // The zero padding keeps the length fixed: prefix 7 gives 0070000000000.
        std::snprintf(codigo, sizeof codigo, "%03d0000000000", prefixo);  // 13 digits
        EXPECT_EQ(F::ValidaPrefixoGS1(codigo), emUso[prefixo]) << codigo;
    }
}

// After 000 the following digits decide: 00001234 and 0001400000000 pass, 00000123 and
// 0000012345678 do not. Blanks around the code are ignored, and 12 digits are read as 13 with a
// leading zero.
TEST(FuncoesDocumentosTest, GS1PrefixRulesForShortCodesAndSpecialStarts) {
    const std::vector<std::pair<std::string, bool>> casos = {
        {"96385074", true},         // GTIN-8: its own first digits are the prefix
        {"14085074", false},        // GTIN-8 in a gap
        {"036000291452", true},     // GTIN-12
        {"17891000315504", true},   // GTIN-14: digits 2-4
        {"11401234567890", false},  // GTIN-14 in a gap
        {"10001234567890", false},  // prefix 0
        {"00000123", false},
        {"0000012345678", false},
        {"00001234", true},
        {"0001400000000", true},
        {"0009999999999", true},
        {"99000000", true},
        {" 7891000315507 ", true},
        {"789100031550", true},     // 12 digits: prefix 078
        {"78910003155", false},     // 11 digits
        {"7891000315a07", false},
        {"", false},
    };
    for (const auto& [codigo, valido] : casos) EXPECT_EQ(F::ValidaPrefixoGS1(codigo), valido) << codigo;
}

TEST(FuncoesDocumentosTest, UnitAbbreviationsAndCodes) {
    const std::vector<std::pair<std::string, std::string>> unidades = {
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"},
    };
    // Each pair is checked both ways; a blank abbreviation is what makes the code be looked up.
    for (const auto& [sigla, codigo] : unidades) {
        EXPECT_EQ(F::RetornaSiglaOuCodigoUF(sigla, ""), codigo);
        EXPECT_EQ(F::RetornaSiglaOuCodigoUF(" ", codigo), sigla);
    }
    // A filled abbreviation wins over the code: " SP " is trimmed and gives 35, though 41 belongs
    // to PR.
    EXPECT_EQ(F::RetornaSiglaOuCodigoUF(" SP ", "41"), "35");
    EXPECT_EQ(F::RetornaSiglaOuCodigoUF("sp", ""), "");
    // An unknown abbreviation gives "" and does not fall back to the code, valid as it is.
    EXPECT_EQ(F::RetornaSiglaOuCodigoUF("XX", "35"), "");
    EXPECT_EQ(F::RetornaSiglaOuCodigoUF("", "99"), "");
    EXPECT_EQ(F::RetornaSiglaOuCodigoUF("", ""), "");
}

}  // namespace
}  // namespace tv
