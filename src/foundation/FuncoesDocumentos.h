#pragma once
// TFuncoesDocumentos: Brazilian document numbers (CPF, CNPJ), the 44-digit
// access key of electronic fiscal documents, GTIN/EAN bar codes with their
// GS1 prefixes, and the IBGE codes of the federative units. TFuncoes
// (Funcoes.h) inherits them.
//
// Digits are read where they stand: a text with separators ("123.456.789-09")
// is not a valid number. Validations answer false for bad input, except
// ValidaChaveAcesso, which says what is wrong by raising.
//
// State-free; any thread may call any function.
#include <cstdint>
#include <span>
#include <string>

namespace tv {

// Kind of taxpayer number: a person's CPF or a company's CNPJ.
enum class TTipoPessoa { tpFisica, tpJuridica };

// The parts of a 44-digit access key, in key order (positions from 1).
struct TChaveAcesso {
    std::string UF;              // 1-2, IBGE code of the issuer's unit
    std::string AAMM;            // 3-6, year and month of issue
    std::string CNPJ;            // 7-20
    std::string CPF;             // 10-20, the last 11 digits of the issuer field
    std::string Modelo;          // 21-22
    std::string Serie;           // 23-25
    std::string NumeroDFe;       // 26-34
    std::string FormaEmissao;    // 35
    std::string CodigoNumerico;  // 36-43
    std::string DV;              // 44
    std::string Completa;        // the whole key
};

// A range of three-digit GS1 prefixes and the member organisation or use
// they belong to; indEsp is 1 for restricted or special ranges.
struct TRangePrefixGTIN {
    int32_t fxPrefixIni;
    int32_t fxPrefixFim;
    int32_t indEsp;
    const char* fxPaisNome;
};

// The GS1 prefix list: 127 ranges in prefix order, from 000-019 "GS1 US" to
// 990-999 "GS1 Coupon identification".
std::span<const TRangePrefixGTIN> RangesPrefixGTIN();

class TFuncoesDocumentos {
public:
    // False for an empty text and for one whose characters are all the same.
    // tpFisica: exactly 11 digits with the CPF check digits; tpJuridica:
    // exactly 14 digits with the CNPJ check digits.
    static bool ValidaCNPJCPF(const std::string& pCNPJCPF, TTipoPessoa pTipoPessoa);
    // A CNPJ as registrations since July 2026 receive it: 14 characters, 12
    // digits or upper-case letters and then 2 check digits. Each character
    // counts its code minus 48 ('0'-'9' are 0-9, 'A' is 17 ... 'Z' is 42) in
    // the CNPJ's modulus-11 rule, so a CNPJ of digits only is the special
    // case and ValidaCNPJCPF's tpJuridica answer holds for it. False for a
    // text whose characters are all the same.
    static bool ValidaCNPJAlfanumerico(const std::string& pCNPJ);
    // Check digit of the trimmed digit string: weights 2 to 9 from the
    // rightmost digit, again from 2 after 9; 11 - (sum mod 11), or "0" when
    // sum mod 11 is below 2. A character that is not a digit raises
    // EConvertError.
    static std::string Mod11(const std::string& pCodigo);
    // Fills pChaveAcesso from the key's positions and checks it; true, or
    // raises Exception: "A chave de acesso deve possuir 44 dígitos.",
    // "A UF da chave de acesso é inválida.", "A data de emissão da chave de
    // acesso é inválida", "O CNPJ/CPF da chave de acesso é inválido." (the
    // issuer field is neither a CNPJ nor, in its last 11 digits, a CPF) or
    // "O digito verificador da chave de acesso é inválido". A non-digit
    // reaching the check digit raises EConvertError.
    static bool ValidaChaveAcesso(const std::string& pChave, TChaveAcesso& pChaveAcesso);
    // Whether any part of the key other than CPF is blank.
    static bool ChaveAcessoIncompleta(const TChaveAcesso& pChaveAcesso);
    // Digits only, length 8, 12, 13 or 14, and the GS1 check digit right.
    static bool ValidaCodigoEAN(const std::string& pCodigo);
    // The trimmed code begins with "789" or "790" (GS1 Brasil).
    static bool ValidaPrefixoEANNacional(const std::string& pCodigo);
    // The trimmed code (digits only, length 8, 12, 13 or 14) carries a GS1
    // prefix in use: false for codes beginning "00000"; true for
    // "00001", "0001", "0009", "00009" and "99"; otherwise the prefix (digits
    // 2-4 of the code padded to 14, or 7-9 when its first six are "0") must
    // be non-zero and lie in a range of RangesPrefixGTIN.
    static bool ValidaPrefixoGS1(const std::string& pCodigo);
    // With pSigla (trimmed) given: its IBGE code ("SP" -> "35"), "" when
    // unknown. Otherwise, with pCodigo given: the unit's abbreviation.
    static std::string RetornaSiglaOuCodigoUF(const std::string& pSigla, const std::string& pCodigo);
};

}  // namespace tv
