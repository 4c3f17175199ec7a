#include "service/cloud/OcultaSegredos.h"

#include <strings.h>

#include <cctype>

#include "platform/AnaliseJson.h"

namespace tv::cloud {

namespace {

constexpr const char* ChavesSecretas[] = {"senhaCripto",  "senhaUpload",   "password",
                                          "access_token", "refresh_token", "client_secret"};

// pChaveJson is a member name with its quotes, as written. It is compared
// as JSON reads it, so a name written with escapes ("senha\u0043ripto") is
// the same name; one whose escapes are not valid JSON is compared as written.
bool Secreta(const std::string& pChaveJson) {
    const auto lida = AnalisaJson(pChaveJson);
    const std::string chave =
        lida.is_string() ? lida.get<std::string>() : pChaveJson.substr(1, pChaveJson.size() - 2);
    for (const char* secreta : ChavesSecretas)
        if (strcasecmp(chave.c_str(), secreta) == 0) return true;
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
            const std::string chave = pTexto.substr(i, fimChave - i);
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
            // A secret sent as a number (a server of another mind) is
            // blanked as a text would be.
            const auto numerico = [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' ||
                       c == 'E';
            };
            if (j < pTexto.size() && (pTexto[j] == '-' || std::isdigit(static_cast<unsigned char>(pTexto[j]))) &&
                Secreta(chave)) {
                size_t fimValor = j;
                while (fimValor < pTexto.size() && numerico(pTexto[fimValor])) ++fimValor;
                saida.append(pTexto, copiado, j - copiado).append("\"\"");
                copiado = fimValor;
                i = pTexto.find('"', fimValor);
                continue;
            }
        }
        i = pTexto.find('"', fimChave);
    }
    return saida.append(pTexto, copiado, std::string::npos);
}

}  // namespace tv::cloud
