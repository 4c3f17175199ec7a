#include "platform/CodificacaoUrl.h"

namespace tv {

namespace {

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
            i += 2;
        } else {
            saida += pTexto[i];
        }
    }
    return saida;
}

}  // namespace tv
