#include "service/cloud/OcultaSegredos.h"

#include <strings.h>

#include <cctype>

namespace tv::cloud {

namespace {

constexpr const char* ChavesSecretas[] = {"senhaCripto",  "senhaUpload",   "password",
                                          "access_token", "refresh_token", "client_secret"};

bool Secreta(const std::string& pChave) {
    for (const char* chave : ChavesSecretas)
        if (strcasecmp(pChave.c_str(), chave) == 0) return true;
    return false;
}

// Position just past the closing quote of the string opening at pInicio, or
// npos when the text ends first.
size_t FimDoTexto(const std::string& pTexto, size_t pInicio) {
    for (size_t i = pInicio + 1; i < pTexto.size(); ++i) {
        if (pTexto[i] == '\\')
            ++i;
        else if (pTexto[i] == '"')
            return i + 1;
    }
    return std::string::npos;
}

size_t PulaBrancos(const std::string& pTexto, size_t i) {
    while (i < pTexto.size() && std::isspace(static_cast<unsigned char>(pTexto[i]))) ++i;
    return i;
}

}  // namespace

std::string OcultaSegredosJson(const std::string& pTexto) {
    std::string saida;
    size_t copiado = 0;
    size_t i = pTexto.find('"');
    while (i != std::string::npos) {
        const size_t fimChave = FimDoTexto(pTexto, i);
        if (fimChave == std::string::npos) break;
        size_t j = PulaBrancos(pTexto, fimChave);
        if (j < pTexto.size() && pTexto[j] == ':') {
            // A member name: look at its value when it is a string.
            const std::string chave = pTexto.substr(i + 1, fimChave - i - 2);
            j = PulaBrancos(pTexto, j + 1);
            if (j < pTexto.size() && pTexto[j] == '"') {
                const size_t fimValor = FimDoTexto(pTexto, j);
                if (Secreta(chave)) {
                    saida.append(pTexto, copiado, j + 1 - copiado).append("\"");
                    copiado = fimValor == std::string::npos ? pTexto.size() : fimValor;
                }
                if (fimValor == std::string::npos) break;
                i = pTexto.find('"', fimValor);
                continue;
            }
        }
        i = pTexto.find('"', fimChave);
    }
    return saida.append(pTexto, copiado, std::string::npos);
}

}  // namespace tv::cloud
