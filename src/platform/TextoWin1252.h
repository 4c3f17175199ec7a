#pragma once
// Text at the database boundary. The system works in UTF-8; every Firebird
// connection uses the character set WIN1252, so text is converted when it
// goes to the server (SQL text, parameters) and when it comes back (fields,
// error texts). Conversion goes through iconv.
//
// Thread-safe: each call uses a conversion descriptor of its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

// Raises EConvertError, naming the code point (never the text, which may be
// anything), for a character that has no WIN1252 form or for bytes that are
// not UTF-8.
std::string Utf8ParaWin1252(std::string_view pTexto);

// Never fails: the five bytes that WIN1252 leaves undefined (81 8D 8F 90 9D)
// become the control characters of the same number, as Windows reads them,
// and go back to the same bytes through Utf8ParaWin1252.
std::string Win1252ParaUtf8(std::string_view pTexto);

// Text whose bytes come partly in UTF-8 and partly in WIN1252, as the
// server's error texts do (names of the metadata in UTF-8, values in the
// connection's WIN1252): every well-formed UTF-8 sequence of two bytes or
// more stays as it is and every other byte is read as WIN1252. Never fails.
// A WIN1252 text whose bytes happen to form UTF-8 ("Ã©") reads as that
// UTF-8 character; in Portuguese text such pairs do not occur.
std::string TextoMistoParaUtf8(std::string_view pTexto);

// The text with every character that has no WIN1252 form, and every byte
// that is not UTF-8, replaced by "?", so that Utf8ParaWin1252 takes it. For
// free texts stored in WIN1252 columns (messages of other programs), where
// a stray character must not lose the whole text.
std::string AjustaParaWin1252(std::string_view pTexto);

// What a WIN1252 text column of pCaracteres characters holds of a text from
// outside: AjustaParaWin1252, then its first pCaracteres characters (counted
// after the replacement, as the column counts them).
std::string AjustaParaColunaWin1252(std::string_view pTexto, std::size_t pCaracteres);

}  // namespace tv
