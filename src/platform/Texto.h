#pragma once
// Text helpers for the system's strings. Texts are UTF-8 std::string
// everywhere; the few routines that work per character (the scrambler, the
// decimal-code encoding, case mapping of descriptions) see a text as UTF-16
// code units, the characters of the platform the stored data came from.
//
// State-free; any thread may call them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Length (1 to 4) of the UTF-8 sequence at the start of pTexto, with its
// code point in pCodigo; 0 when the bytes there are not a valid,
// shortest-form sequence of a character (surrogates are not characters).
size_t LeCaractereUtf8(std::string_view pTexto, char32_t& pCodigo);
// Appends the UTF-8 form of a code point.
void AnexaUtf8(std::string& pSaida, char32_t pCodigo);
// True when the bytes form valid UTF-8.
bool Utf8Valido(std::string_view pTexto);

// UTF-8 to UTF-16 code units. A byte that does not start a valid UTF-8
// sequence is read as the character of the same code (Latin-1), so a text
// written in a legacy single-byte form still reads character by character.
std::u16string Utf8ParaUtf16(std::string_view pTexto);
// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string Utf16ParaUtf8(std::u16string_view pTexto);
// UTF-8 to one element per character (code point), for the routines that
// count, cut and pad texts by characters. Invalid bytes read as Latin-1, as
// in Utf8ParaUtf16.
std::u32string Utf8ParaUtf32(std::string_view pTexto);
// The reverse; a surrogate or a code above U+10FFFF becomes U+FFFD.
std::string Utf32ParaUtf8(std::u32string_view pTexto);
// The first pQuantidade characters of a UTF-8 text (the whole text when it
// has no more), for a column or a message of limited length.
std::string PrimeirosCaracteres(const std::string& pTexto, size_t pQuantidade);

// Case mapping of ASCII and Latin-1 letters (enough for Portuguese: "Ç",
// "É", "Ã"...); every other character is kept.
std::string Maiusculas(std::string_view pTexto);
std::string Minusculas(std::string_view pTexto);
// First character in upper case, the rest in lower case ("data INICIAL" ->
// "Data inicial").
std::string PrimeiraMaiuscula(std::string_view pTexto);
// Equal after Maiusculas (section and key names of INI files, registry keys
// and values).
bool IguaisSemCaixa(std::string_view pA, std::string_view pB);

// The system's own names (SQL names and parameters, executable and property
// names) change case in their ASCII letters only; every other byte stays.
std::string MaiusculasAscii(std::string_view pTexto);
bool IguaisSemCaixaAscii(std::string_view pA, std::string_view pB);

// pTexto without the blanks and control characters (every byte up to " ")
// at both ends.
std::string_view AparaBrancos(std::string_view pTexto);
// The same as a text of its own.
std::string Apara(std::string_view pTexto);

// A text from outside, fit to be quoted in a log line or a message: every
// control character (below " ", and DEL) written as an escape ("\r", "\n",
// "\t", else "\x" and two hexadecimal digits), and "\" and a double quote
// preceded by "\", so the text can neither start a line of its own nor end
// its quotes. Every other byte stays.
std::string EscapaControles(std::string_view pTexto);

// Two lower-case hexadecimal digits per byte ("00ff10").
std::string Hexadecimal(const void* pBytes, size_t pTamanho);
// The bytes of a text of hexadecimal digit pairs (either case); none when the
// text has an odd length or a character that is not a hexadecimal digit.
std::optional<std::vector<uint8_t>> DeHexadecimal(std::string_view pHex);

}  // namespace tv
