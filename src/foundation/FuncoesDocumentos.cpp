/*
 * Checks Brazilian CPF and CNPJ numbers, the 44-position access key of fiscal documents and GTIN
 * bar codes, and translates between state abbreviations and their codes. The check digits come
 * from two modulus-11 helpers, one for the CPF and one shared by the CNPJ, Mod11 and the access
 * key. ValidaChaveAcesso combines them: it cuts the key into fields, then tests state, month,
 * holder and check digit in that order. It reports a failure by an exception, as Mod11 does,
 * whereas the other validators answer false.
 */
#include "foundation/FuncoesDocumentos.h"

#include <algorithm>
#include <string_view>

#include "foundation/Funcoes.h"
#include "platform/DateTime.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// The federative units in IBGE code order.
constexpr std::string_view SiglasUF[] = {"RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI",
                                         "CE", "RN", "PB", "PE", "AL", "SE", "BA", "MG", "ES",
                                         "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};
// Paired with SiglasUF by position: "SP" and "35" both stand at 19. An entry added to or moved in
// one table has to follow in the other.
constexpr std::string_view CodigosUF[] = {"11", "12", "13", "14", "15", "16", "17", "21", "22",
                                          "23", "24", "25", "26", "27", "28", "29", "31", "32",
                                          "33", "35", "41", "42", "43", "50", "51", "52", "53"};

// True for an empty text, so callers test the length themselves.
bool SoDigitos(std::string_view pTexto) {
    return std::all_of(pTexto.begin(), pTexto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool DigitoOuMaiuscula(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// A character's value in the check digit rules: its code minus 48, so
// '0'-'9' are 0-9 and 'A'-'Z' (in a CNPJ) 17-42.
int Digito(char c) { return c - '0'; }

// Modulus-11 check digit of the digits with weights from pPesoInicial
// descending, as the CPF rule uses them.
char DigitoCPF(std::string_view pDigitos, int pPesoInicial) {
    // For "111444777" from weight 10 the sum is 162; 162 % 11 = 8, so the digit is 3.
    int soma = 0;
    for (size_t i = 0; i < pDigitos.size(); ++i) soma += Digito(pDigitos[i]) * (pPesoInicial - static_cast<int>(i));
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits; both become 0.
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

// Weights 2 to 9 from the rightmost character, repeating: the CNPJ and
// access key rule.
char DigitoPesos2a9(std::string_view pDigitos) {
    // For "12" the sum is 2 * 2 + 1 * 3 = 7, so the digit is 4. An empty text has sum 0 and gives
    // '0'.
    int soma = 0, peso = 2;
    for (auto it = pDigitos.rbegin(); it != pDigitos.rend(); ++it) {
        soma += Digito(*it) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool Comeca(std::string_view pTexto, std::string_view pPrefixo) { return pTexto.substr(0, pPrefixo.size()) == pPrefixo; }

bool TamanhoGTIN(size_t pTamanho) { return pTamanho == 8 || pTamanho == 12 || pTamanho == 13 || pTamanho == 14; }

}  // namespace

bool TFuncoesDocumentos::ValidaCNPJCPF(const std::string& pCNPJCPF, TTipoPessoa pTipoPessoa) {
    if (pCNPJCPF.empty()) return false;
    // Repeated digits can satisfy the arithmetic and need their own refusal: eleven 1s give the
    // sums 54 and 65, both with remainder 10 and so check digit 1.
    if (std::all_of(pCNPJCPF.begin(), pCNPJCPF.end(), [&](char c) { return c == pCNPJCPF.front(); })) return false;
    switch (pTipoPessoa) {
        case TTipoPessoa::tpFisica:
            // The length comes first because the positions 9 and 10 are read after it. The second
            // check digit also covers the first, hence 10 digits from weight 11.
            return pCNPJCPF.size() == 11 && SoDigitos(pCNPJCPF) &&
                   pCNPJCPF[9] == DigitoCPF(std::string_view(pCNPJCPF).substr(0, 9), 10) &&
                   pCNPJCPF[10] == DigitoCPF(std::string_view(pCNPJCPF).substr(0, 10), 11);
        case TTipoPessoa::tpJuridica:
            // Digits only: a CNPJ with letters passes just through a direct call of
            // ValidaCNPJAlfanumerico.
            return SoDigitos(pCNPJCPF) && ValidaCNPJAlfanumerico(pCNPJCPF);
    }
    // Any other pTipoPessoa has passed only the tests for empty and repeated text.
    return true;
}

bool TFuncoesDocumentos::ValidaCNPJAlfanumerico(const std::string& pCNPJ) {
    if (pCNPJ.size() != 14) return false;
    if (std::all_of(pCNPJ.begin(), pCNPJ.end(), [&](char c) { return c == pCNPJ.front(); })) return false;
    const std::string_view cnpj = pCNPJ;
    // Letters may stand in the first 12 positions, in upper case only; the two check digits are
    // numeric. The second is computed over 13 characters, the first check digit included.
    return std::all_of(cnpj.begin(), cnpj.begin() + 12, DigitoOuMaiuscula) && SoDigitos(cnpj.substr(12)) &&
           cnpj[12] == DigitoPesos2a9(cnpj.substr(0, 12)) && cnpj[13] == DigitoPesos2a9(cnpj.substr(0, 13));
}

std::string TFuncoesDocumentos::Mod11(const std::string& pCodigo) {
    const std::string codigo = Apara(pCodigo);
    for (const char c : codigo)
        if (c < '0' || c > '9') throw EConvertError("'" + std::string(1, c) + "' não é um número inteiro válido.");
    return std::string(1, DigitoPesos2a9(codigo));
}

bool TFuncoesDocumentos::ValidaChaveAcesso(const std::string& pChave, TChaveAcesso& pChaveAcesso) {
    // The cuts below rely on this length. The fields are filled before they are tested, so after
    // an exception pChaveAcesso already holds the parts of the refused key.
    if (pChave.size() != 44) throw Exception("A chave de acesso deve possuir 44 dígitos.");
    pChaveAcesso.UF = pChave.substr(0, 2);
    pChaveAcesso.AAMM = pChave.substr(2, 4);
    pChaveAcesso.CNPJ = pChave.substr(6, 14);
    // Overlaps the CNPJ field: these are the last 11 of its 14 positions.
    pChaveAcesso.CPF = pChave.substr(9, 11);
    pChaveAcesso.Modelo = pChave.substr(20, 2);
    pChaveAcesso.Serie = pChave.substr(22, 3);
    pChaveAcesso.NumeroDFe = pChave.substr(25, 9);
    pChaveAcesso.FormaEmissao = pChave.substr(34, 1);
    pChaveAcesso.CodigoNumerico = pChave.substr(35, 8);
    pChaveAcesso.DV = pChave.substr(43, 1);
    pChaveAcesso.Completa = pChave;

    if (std::find(std::begin(CodigosUF), std::end(CodigosUF), pChaveAcesso.UF) == std::end(CodigosUF))
        throw Exception("A UF da chave de acesso é inválida.");
    TDateTime emissao = 0;
    const std::string_view aamm = pChaveAcesso.AAMM;
    // The digit test has to precede std::stoi, which raises its own exceptions on other text. The
    // key carries no day, so the 1st is used: "2405" is tried as 1 May 2024, and "2413" fails on
    // the month.
    if (!SoDigitos(aamm) ||
        !TryEncodeDate(2000 + std::stoi(std::string(aamm.substr(0, 2))), std::stoi(std::string(aamm.substr(2, 2))), 1,
                       emissao))
        throw Exception("A data de emissão da chave de acesso é inválida");
    // The CPF is examined only when the CNPJ fails. After a valid CNPJ the CPF field still holds
    // that number's last 11 digits, so a filled CPF does not show that the key belongs to a
    // person.
    if (!ValidaCNPJCPF(pChaveAcesso.CNPJ, TTipoPessoa::tpJuridica)) {
        const std::string cpf = Apara(pChaveAcesso.CPF);
        if (cpf == "0" || cpf.size() > 11) pChaveAcesso.CPF.clear();
        if (!pChaveAcesso.CPF.empty() && !ValidaCNPJCPF(pChaveAcesso.CPF, TTipoPessoa::tpFisica))
            throw Exception("O CNPJ/CPF da chave de acesso é inválido.");
    }
    // The only test that reads all the first 43 positions. A letter in a field not tested before,
    // such as the series, raises Mod11's EConvertError here.
    if (Mod11(pChave.substr(0, 43)) != pChaveAcesso.DV)
        throw Exception("O digito verificador da chave de acesso é inválido");
    return true;
}

bool TFuncoesDocumentos::ChaveAcessoIncompleta(const TChaveAcesso& pChaveAcesso) {
    // CPF is not in the list, because ValidaChaveAcesso can clear it. A field of blanks counts as
    // missing.
    for (const std::string* campo :
         {&pChaveAcesso.UF, &pChaveAcesso.AAMM, &pChaveAcesso.CNPJ, &pChaveAcesso.Modelo, &pChaveAcesso.Serie,
          &pChaveAcesso.NumeroDFe, &pChaveAcesso.FormaEmissao, &pChaveAcesso.CodigoNumerico, &pChaveAcesso.DV,
          &pChaveAcesso.Completa})
        if (AparaBrancos(*campo).empty()) return true;
    return false;
}

bool TFuncoesDocumentos::ValidaCodigoEAN(const std::string& pCodigo) {
    if (!TamanhoGTIN(pCodigo.size()) || !SoDigitos(pCodigo)) return false;
    // Weights 3, 1, 3, ... from the digit left of the check digit.
    int soma = 0;
    const size_t ultimo = pCodigo.size() - 1;
    // Weighting by the distance from the end lets one loop serve all four lengths. "12345670"
    // gives 7*3 + 6 + 5*3 + 4 + 3*3 + 2 + 1*3 = 60.
    for (size_t i = 0; i < ultimo; ++i) soma += Digito(pCodigo[i]) * ((ultimo - i) % 2 == 1 ? 3 : 1);
    // The outer % 10 turns the 10 of a sum ending in 0 into check digit 0.
    return Digito(pCodigo[ultimo]) == (10 - soma % 10) % 10;
}

bool TFuncoesDocumentos::ValidaPrefixoEANNacional(const std::string& pCodigo) {
    const std::string_view codigo = AparaBrancos(pCodigo);
    // Looks at the first three characters only, not at length or check digit, so "789" alone gives
    // true. A code with a zero in front of the 789 gives false.
    return Comeca(codigo, "789") || Comeca(codigo, "790");
}

bool TFuncoesDocumentos::ValidaPrefixoGS1(const std::string& pCodigo) {
    const std::string codigo = Apara(pCodigo);
    if (codigo.empty() || !TamanhoGTIN(codigo.size()) || !SoDigitos(codigo)) return false;
    // These fixed beginnings are matched on the code as given; the padding below would shift them.
    if (Comeca(codigo, "00000")) return false;
    for (const std::string_view especial : {"00001", "0001", "0009", "00009", "99"})
        if (Comeca(codigo, especial)) return true;
    // At 14 positions the prefix has a fixed place: "7891234567895" becomes "07891234567895", with
    // 789 at position 1. An 8-digit code gets six zeros in front, so its prefix starts at position
    // 6.
    const std::string catorze = TFuncoes::StrZero(codigo, 14);
    const int prefixo = std::stoi(Comeca(catorze, "000000") ? catorze.substr(6, 3) : catorze.substr(1, 3));
    if (prefixo == 0) return false;
    const auto ranges = RangesPrefixGTIN();
    return std::any_of(ranges.begin(), ranges.end(), [&](const TRangePrefixGTIN& r) {
        // Both ends of a range belong to it.
        return prefixo >= r.fxPrefixIni && prefixo <= r.fxPrefixFim;
    });
}

std::string TFuncoesDocumentos::RetornaSiglaOuCodigoUF(const std::string& pSigla, const std::string& pCodigo) {
    const std::string_view sigla = AparaBrancos(pSigla);
    // A given abbreviation decides alone: an unknown one gives "" without a look at pCodigo. The
    // match is exact, so "SP" gives "35" and "sp" gives "".
    if (!sigla.empty()) {
        for (size_t i = 0; i < std::size(SiglasUF); ++i)
            if (SiglasUF[i] == sigla) return std::string(CodigosUF[i]);
        return {};
    }
    if (pCodigo.empty()) return {};
    // pCodigo is compared untrimmed: "35" gives "SP", " 35" gives "".
    for (size_t i = 0; i < std::size(CodigosUF); ++i)
        if (CodigosUF[i] == pCodigo) return std::string(SiglasUF[i]);
    return {};
}

}  // namespace tv
