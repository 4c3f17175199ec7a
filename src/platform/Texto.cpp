/*
 * Decodes and encodes UTF-8 by hand and builds the case, cutting, trimming and escaping helpers on
 * top. LeCaractereUtf8 is the strict decoder: it refuses malformed bytes, and ParaCadaCaractere
 * turns each refusal into a Latin-1 character, so the conversions to UTF-16 and UTF-32 accept any
 * bytes. AnexaUtf8 is the matching encoder and checks nothing, which leaves surrogates and codes
 * out of range to its callers. The Latin case functions go through UTF-16 and back, while the
 * Ascii ones work on the bytes directly.
 */
#include "platform/Texto.h"

namespace tv {

namespace {

// In Latin-1 a small letter lies 0x20 above its capital. 0xF7 is the division sign; 0xDF (sharp s)
// and 0xFF (y with diaeresis) are left out because their capitals are not in Latin-1.
bool LetraMinusculaLatina(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}
// Mirrors the small letters less 0x20; 0xD7 is the multiplication sign.
bool LetraMaiusculaLatina(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
char16_t ParaMaiuscula(char16_t c) { return LetraMinusculaLatina(c) ? static_cast<char16_t>(c - 0x20) : c; }
char16_t ParaMinuscula(char16_t c) { return LetraMaiusculaLatina(c) ? static_cast<char16_t>(c + 0x20) : c; }

// Compares ranges itself rather than calling toupper, so the result does not depend on the locale.
char AsciiMaiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

// The first byte gives the length, its own payload bits and the smallest code that needs that
// length. pCodigo is written only on success. Example: C3 87 starts with payload 3, and (3 << 6) |
// 7 gives 0xC7.
size_t LeCaractereUtf8(std::string_view pTexto, char32_t& pCodigo) {
    if (pTexto.empty()) return 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(pTexto[k]); };
    const unsigned char b0 = byte(0);
    size_t tamanho = 0;
    char32_t codigo = 0;
    char32_t minimo = 0;
    if (b0 < 0x80) {
        pCodigo = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        tamanho = 2, codigo = b0 & 0x1F, minimo = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        tamanho = 3, codigo = b0 & 0x0F, minimo = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        tamanho = 4, codigo = b0 & 0x07, minimo = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (tamanho > pTexto.size()) return 0;
    for (size_t k = 1; k < tamanho; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        codigo = (codigo << 6) | (byte(k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
    // require.
    if (codigo < minimo || codigo > 0x10FFFF || (codigo >= 0xD800 && codigo <= 0xDFFF)) return 0;
    pCodigo = codigo;
    return tamanho;
}

// The caller must pass a real character code: a surrogate would be written as three bytes that
// LeCaractereUtf8 refuses.
void AnexaUtf8(std::string& pSaida, char32_t c) {
    if (c < 0x80) {
        pSaida += static_cast<char>(c);
    } else if (c < 0x800) {
        pSaida += static_cast<char>(0xC0 | (c >> 6));
        pSaida += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        pSaida += static_cast<char>(0xE0 | (c >> 12));
        pSaida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        pSaida += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        pSaida += static_cast<char>(0xF0 | (c >> 18));
        pSaida += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        pSaida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        pSaida += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Utf8Valido(std::string_view pTexto) {
    while (!pTexto.empty()) {
        char32_t codigo = 0;
        const size_t n = LeCaractereUtf8(pTexto, codigo);
        if (n == 0) return false;
        pTexto.remove_prefix(n);
    }
    return true;
}

namespace {

// Calls pFuncao with each character's code; a byte that does not start a
// valid UTF-8 sequence is the character of the same code (Latin-1).
template <class TFuncao>
void ParaCadaCaractere(std::string_view pTexto, TFuncao pFuncao) {
    size_t i = 0;
    while (i < pTexto.size()) {
        char32_t codigo = 0;
        size_t tamanho = LeCaractereUtf8(pTexto.substr(i), codigo);
        if (tamanho == 0) {
            codigo = static_cast<unsigned char>(pTexto[i]);
            // Only one byte is consumed, so decoding can pick up again at a valid sequence right
            // after a bad byte.
            tamanho = 1;
        }
        pFuncao(codigo);
        i += tamanho;
    }
}

}  // namespace

std::u16string Utf8ParaUtf16(std::string_view pTexto) {
    std::u16string saida;
    saida.reserve(pTexto.size());
    ParaCadaCaractere(pTexto, [&](char32_t codigo) {
        if (codigo >= 0x10000) {
            // What remains is 20 bits, split into two halves of 10: U+1F600 leaves 0xF600 and
            // becomes D83D DE00.
            codigo -= 0x10000;
            saida += static_cast<char16_t>(0xD800 + (codigo >> 10));
            saida += static_cast<char16_t>(0xDC00 + (codigo & 0x3FF));
        } else {
            saida += static_cast<char16_t>(codigo);
        }
    });
    return saida;
}

std::string Utf16ParaUtf8(std::u16string_view pTexto) {
    std::string saida;
    saida.reserve(pTexto.size());
    for (size_t i = 0; i < pTexto.size(); ++i) {
        const char16_t c = pTexto[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < pTexto.size() && pTexto[i + 1] >= 0xDC00 &&
            pTexto[i + 1] <= 0xDFFF) {
            AnexaUtf8(saida, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (pTexto[i + 1] - 0xDC00));
            // The low half was used together with the high one, so it is skipped.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AnexaUtf8(saida, 0xFFFD);
        } else {
            AnexaUtf8(saida, c);
        }
    }
    return saida;
}

std::u32string Utf8ParaUtf32(std::string_view pTexto) {
    std::u32string saida;
    saida.reserve(pTexto.size());
    ParaCadaCaractere(pTexto, [&](char32_t codigo) { saida += codigo; });
    return saida;
}

std::string Utf32ParaUtf8(std::u32string_view pTexto) {
    std::string saida;
    saida.reserve(pTexto.size());
    for (const char32_t c : pTexto) AnexaUtf8(saida, (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? 0xFFFD : c);
    return saida;
}

std::string PrimeirosCaracteres(const std::string& pTexto, size_t pQuantidade) {
    const std::u32string caracteres = Utf8ParaUtf32(pTexto);
    // A text that fits returns byte for byte. A longer one is rebuilt from its codes, so an
    // invalid byte in the part kept comes out as the UTF-8 form of its Latin-1 character.
    if (caracteres.size() <= pQuantidade) return pTexto;
    return Utf32ParaUtf8(caracteres.substr(0, pQuantidade));
}

std::string Maiusculas(std::string_view pTexto) {
    std::u16string texto = Utf8ParaUtf16(pTexto);
    // Surrogate units lie outside the letter ranges, so characters above U+FFFF pass through
    // unchanged.
    for (auto& c : texto) c = ParaMaiuscula(c);
    return Utf16ParaUtf8(texto);
}

std::string Minusculas(std::string_view pTexto) {
    std::u16string texto = Utf8ParaUtf16(pTexto);
    for (auto& c : texto) c = ParaMinuscula(c);
    return Utf16ParaUtf8(texto);
}

std::string PrimeiraMaiuscula(std::string_view pTexto) {
    std::u16string texto = Utf8ParaUtf16(pTexto);
    for (size_t i = 0; i < texto.size(); ++i) texto[i] = i == 0 ? ParaMaiuscula(texto[i]) : ParaMinuscula(texto[i]);
    return Utf16ParaUtf8(texto);
}

// Both sides are decoded first, so a lone Latin-1 byte C7 equals the UTF-8 form of the same
// letter.
bool IguaisSemCaixa(std::string_view pA, std::string_view pB) { return Maiusculas(pA) == Maiusculas(pB); }

std::string MaiusculasAscii(std::string_view pTexto) {
    std::string texto(pTexto);
    for (char& c : texto) c = AsciiMaiuscula(c);
    return texto;
}

bool IguaisSemCaixaAscii(std::string_view pA, std::string_view pB) {
    // Changing ASCII case never alters the length, so different sizes settle the answer.
    if (pA.size() != pB.size()) return false;
    for (size_t i = 0; i < pA.size(); ++i)
        if (AsciiMaiuscula(pA[i]) != AsciiMaiuscula(pB[i])) return false;
    return true;
}

// Returns a view into pTexto, valid only while the caller's text lives. The unsigned casts keep
// bytes from 0x80 up from comparing as negative and being trimmed as blanks.
std::string_view AparaBrancos(std::string_view pTexto) {
    while (!pTexto.empty() && static_cast<unsigned char>(pTexto.front()) <= ' ') pTexto.remove_prefix(1);
    while (!pTexto.empty() && static_cast<unsigned char>(pTexto.back()) <= ' ') pTexto.remove_suffix(1);
    return pTexto;
}

std::string Apara(std::string_view pTexto) { return std::string(AparaBrancos(pTexto)); }

std::string EscapaControles(std::string_view pTexto) {
    std::string saida;
    saida.reserve(pTexto.size());
    for (const char c : pTexto) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            saida += '\\';
            saida += c;
        } else if (c == '\r') {
            saida += "\\r";
        } else if (c == '\n') {
            saida += "\\n";
        } else if (c == '\t') {
            saida += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Byte 0x1B is written as a backslash followed by x1b. Bytes from 0x80 up miss this
            // branch, so UTF-8 letters stay readable.
            saida += "\\x" + Hexadecimal(&byte, 1);
        } else {
            saida += c;
        }
    }
    return saida;
}

std::string Hexadecimal(const void* pBytes, size_t pTamanho) {
    static const char Digitos[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(pBytes);
    std::string hex;
    hex.reserve(pTamanho * 2);
    for (size_t i = 0; i < pTamanho; ++i) {
        // The high half comes first, the order DeHexadecimal reads back.
        hex += Digitos[bytes[i] >> 4];
        hex += Digitos[bytes[i] & 0x0F];
    }
    return hex;
}

std::optional<std::vector<uint8_t>> DeHexadecimal(std::string_view pHex) {
    // An empty text passes this test and gives an empty vector, which is distinct from no result.
    if (pHex.size() % 2 != 0) return std::nullopt;
    const auto digito = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    bytes.reserve(pHex.size() / 2);
    for (size_t i = 0; i < pHex.size(); i += 2) {
        const int alto = digito(pHex[i]), baixo = digito(pHex[i + 1]);
        // One bad digit discards the whole result, so a caller never gets part of the bytes.
        if (alto < 0 || baixo < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(alto << 4 | baixo));
    }
    return bytes;
}

}  // namespace tv
