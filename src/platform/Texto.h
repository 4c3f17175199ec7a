#pragma once
// Text helpers for the system's strings. Texts are UTF-8 std::string
// everywhere; the few routines that work per character (the scrambler, the
// decimal-code encoding, case mapping of descriptions) see a text as UTF-16
// code units, the characters of the platform the stored data came from.
//
// State-free; any thread may call them.
#include <string>
#include <string_view>

namespace tv {

// UTF-8 to UTF-16 code units. A byte that does not start a valid UTF-8
// sequence is read as the character of the same code (Latin-1), so a text
// written in a legacy single-byte form still reads character by character.
std::u16string Utf8ParaUtf16(std::string_view pTexto);
// UTF-16 to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string Utf16ParaUtf8(std::u16string_view pTexto);

// Case mapping of ASCII and Latin-1 letters (enough for Portuguese: "Ç",
// "É", "Ã"...); every other character is kept.
std::string Maiusculas(std::string_view pTexto);
std::string Minusculas(std::string_view pTexto);
// First character in upper case, the rest in lower case ("data INICIAL" ->
// "Data inicial").
std::string PrimeiraMaiuscula(std::string_view pTexto);

}  // namespace tv
