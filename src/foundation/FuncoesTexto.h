#pragma once
// TFuncoesTexto: padding, cutting and digit helpers of the toolbox. TFuncoes
// (Funcoes.h) inherits them, so callers write TFuncoes::PadL(...) or
// TFuncoes::get()->PadL(...).
//
// Texts are UTF-8 and counted in characters (code points), never in bytes,
// except where a function says it works on bytes. Sizes of 0 or less give an
// empty text. "Trimmed" removes blanks and control characters at both ends.
//
// State-free; any thread may call any function.
#include <cstdint>
#include <string>

namespace tv {

class TFuncoesTexto {
public:
    // ---- Padding and cutting ----------------------------------------------

    // The rightmost pTamanho characters, padded on the left with blanks.
    static std::string PadL(const std::string& pString, int32_t pTamanho);
    // The first pTamanho characters, trimmed, padded on the right with blanks.
    static std::string PadR(const std::string& pString, int32_t pTamanho);
    // One blank added on each side until the text has at least pTamanho
    // characters, then cut to its first pTamanho: "ab", 5 -> "  ab ".
    static std::string PadC(const std::string& pString, int32_t pTamanho);
    static std::string RetornaEspaco(int32_t pTamanho);
    // The rightmost pQuantidade characters.
    static std::string CopyRight(const std::string& pString, int32_t pQuantidade);
    // A path shortened for display: unchanged when pTamanho + 3 is at least
    // its length; otherwise its folder part (with its final "/") cut to
    // pTamanho - 3 - (characters of the file name) characters, then "../"
    // and the file name.
    static std::string ReduzTamanhoPatchFile(const std::string& pCaminho, int32_t pTamanho);
    // CR LF after every pTamanhoLinha characters, also at the end when the
    // length is a multiple; the text unchanged for a line size below 1.
    static std::string AdicionaQuebraLinha(const std::string& pTexto, int32_t pTamanhoLinha);
    // Leading blanks dropped and every run of blanks reduced to one (a single
    // trailing blank stays).
    static std::string EliminaEspacoDuplo(const std::string& pTexto);
    // Every occurrence of pAnterior replaced by pNovo (case-sensitive); the
    // text unchanged when pAnterior is empty.
    static std::string Troca(const std::string& pString, const std::string& pAnterior, const std::string& pNovo);
    // Byte position (from 1) of the last occurrence of SubStr in S; 0 when
    // there is none or SubStr is empty.
    static int32_t PosLast(const std::string& SubStr, const std::string& S);
    // The text between the first Inicio and the first Fim after it, the two
    // markers included when IncluiInicioFim. Empty when Inicio does not occur
    // or no Fim follows it (with or without the markers).
    static std::string RetornarConteudoEntre(const std::string& Frase, const std::string& Inicio,
                                             const std::string& Fim, bool IncluiInicioFim);

    // ---- Digits and bytes -------------------------------------------------

    // Only the characters "0" to "9", in order.
    static std::string SoNumero(const std::string& pValor);
    // True when every character is "0" to "9" (also for an empty text).
    static bool isNumero(const std::string& pValor);
    // The text read as a 32-bit integer (optional sign, digits only) and
    // written back; empty when it is no such integer.
    static std::string RetiraZeroAEsquerda(const std::string& pNumero);
    // The character's code minus 48, and the reverse; no range check.
    static int32_t CharToInt(char pCaractere);
    static char IntToChar(int8_t pNumero);
    // Each byte as two upper-case hexadecimal digits.
    static std::string AsciiToHex(const std::string& pBinaryString);
    // The text in the system's code page, which here is UTF-8: a copy of
    // pTexto the caller owns (c_str() gives its zero-terminated form).
    static std::string StrToAnsiChar(const std::string& pTexto);
};

}  // namespace tv
