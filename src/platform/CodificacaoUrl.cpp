/*
 * Turns text into percent-encoded form and back one byte at a time, so an accented letter in UTF-8
 * becomes two escapes. The segment and form-field encoders run the same loop in CodificaUrl and
 * differ in the characters they let through.
 */
#include "platform/CodificacaoUrl.h"

#include "platform/Texto.h"

namespace tv {

namespace {

// Gives 0 to 15, or -1 for a character that is not a hexadecimal digit.
int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string CodificaUrl(std::string_view pTexto, std::string_view pPermitidos) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string saida;
    // Unsigned, since a negative c would make Hex[c >> 4] read outside the table; 0xE7 gives
    // "%E7".
    for (unsigned char c : pTexto) {
        const bool letraOuDigito = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (letraOuDigito || c == '-' || c == '.' || c == '_' || c == '~' ||
            (c != 0 && pPermitidos.find(static_cast<char>(c)) != std::string_view::npos)) {
            saida += static_cast<char>(c);
        } else {
            saida += '%';
            saida += Hex[c >> 4];
            saida += Hex[c & 15];
        }
    }
    return saida;
}

std::string CodificaSegmentoUrl(std::string_view pTexto) { return CodificaUrl(pTexto, "!$&'()*+,;=:@"); }

std::string CodificaCampoFormulario(std::string_view pTexto) { return CodificaUrl(pTexto, ""); }

std::string DecodificaUrl(std::string_view pTexto) {
    std::string saida;
    for (size_t i = 0; i < pTexto.size(); ++i) {
        if (pTexto[i] == '%' && i + 2 < pTexto.size() && ValorHex(pTexto[i + 1]) >= 0 && ValorHex(pTexto[i + 2]) >= 0) {
            saida += static_cast<char>(ValorHex(pTexto[i + 1]) * 16 + ValorHex(pTexto[i + 2]));
            // Skips the two digits, so decoded output is not decoded again: "%2541" gives "%41".
            i += 2;
        } else {
            saida += pTexto[i];
        }
    }
    return saida;
}

std::string EnderecoSemCredenciais(std::string_view pEndereco) {
    const size_t esquema = pEndereco.find("://");
    if (esquema == std::string_view::npos) return std::string(pEndereco);
    const size_t inicio = esquema + 3;
    const size_t fimHost = pEndereco.find_first_of("/?#", inicio);
    const size_t arroba = pEndereco.substr(0, fimHost).rfind('@');
    if (arroba == std::string_view::npos || arroba < inicio) return std::string(pEndereco);
    return std::string(pEndereco.substr(0, inicio)) + std::string(pEndereco.substr(arroba + 1));
}

bool EnderecoHttps(std::string_view pEndereco) {
    return pEndereco.size() > 8 && IguaisSemCaixaAscii(pEndereco.substr(0, 8), "https://");
}

}  // namespace tv
