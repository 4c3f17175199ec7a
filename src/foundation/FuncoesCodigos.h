#pragma once
// TFuncoesCodigos: codes, masks and number texts of the toolbox. TFuncoes
// (Funcoes.h) inherits them.
//
// NOT FOR SECRETS: StrCrypt is a reversible XOR with a repeating key,
// geraCodigoAleatorio and GeraStringHash draw from a general-purpose
// generator. They make codes and obscure texts for display; nothing in the
// system protects a password, key or token with them, and nothing may.
// Secrets go through OpenSSL (the archive cipher, TLS) or stay settings.
//
// Numbers are written with "." as the decimal separator and read back the
// same way: there are no regional settings.
//
// State-free apart from the random generator, of which each thread has its
// own; any thread may call any function.
#include <cstdint>
#include <string>

namespace tv {

class TFuncoesCodigos {
public:
    // Spreadsheet column letters (bijective base 26, A to Z): 1 -> A,
    // 26 -> Z, 27 -> AA, 702 -> ZZ, 703 -> AAA; "" below 1.
    static std::string Base26(int64_t pId);
    // Exactly pQuantidadeCasas base-36 digits ("0"-"9", "A"-"Z"), most
    // significant first, zero-padded. Raises Exception "Limite excedido."
    // when pNumero is negative or at least 36 ^ pQuantidadeCasas.
    static std::string Base36(int64_t pNumero, int32_t pQuantidadeCasas);
    // Byte i (from 1) XOR the key byte at position i mod (key length), the
    // last key byte where that is 0; a byte equal to its key byte stays (so
    // no byte becomes 0). Unchanged when either text is empty. Applying it
    // twice with the same key gives the text back. Not for secrets.
    static std::string StrCrypt(const std::string& AString, const std::string& StrChave);
    // pTamanho characters from three-digit decimal codes, the last group of
    // pString giving the first character ("066065", 2 -> "AB"). Raises
    // ERangeError when pString is shorter than 3 x pTamanho characters and
    // EConvertError for a group that is not three digits.
    static std::string Descripta(const std::string& pString, uint16_t pTamanho);
    // The digits of the text in the layout 999.999.999-99 when there are
    // fewer than 12 of them, else 99.999.999/9999-99; positions without a
    // digit are blanks, digits beyond the layout are dropped.
    static std::string FormataCNPJCPF(const std::string& pCNPJCPF);
    // A display mask of pTamanho positions: "#"s, "0.", then pDecimais "0"s;
    // a "," replaces the character before every group of three digits left
    // of the point (the first group always, the further ones only with a
    // character left of them), and the first character becomes "#" unless
    // it is ",". 8, 2 -> "#,##0.00"; 6, 2 -> "##0.00"; 10, 0 -> "#,###,##0.".
    static std::string MontaMascara(int32_t pTamanho, int32_t pDecimais);
    // Cut (not rounded) to pDecimais decimals, from the value written with
    // 15 significant digits: Trunc(1.15, 1) = 1.1, Trunc(-2.999, 2) = -2.99.
    static double Trunc(double pValor, int32_t pDecimais);
    // pDividendo / pDivisor; 0 when the divisor is 0 or the result is not
    // finite.
    static double DivisaoSegura(double pDividendo, double pDivisor);
    // The amount in Brazilian Portuguese words. pMoeda false: the whole part
    // ("zero" for 0). pMoeda true: reais and centavos (pTipo 0) or United
    // States dollars and cents (any other pTipo); "" for 0. Raises
    // EConvertError for a value that is negative, not finite or not below
    // one trillion once rounded to cents.
    static std::string ValorPorExtenso(double pValor, bool pMoeda, int32_t pTipo);
    // The numbers 1 to 10 shuffled and written one after the other (11
    // characters). Not for secrets.
    static std::string geraCodigoAleatorio();
    // pTamanho characters drawn from the alphabet of pTipo: 0 digits and
    // both cases, 1 digits and upper case, 2 digits and lower case, 3 both
    // cases, 4 digits, 5 upper case, 6 lower case; "" for any other pTipo.
    // Not for secrets.
    static std::string GeraStringHash(int32_t pTamanho, int32_t pTipo);
};

}  // namespace tv
