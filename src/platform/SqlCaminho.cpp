#include "platform/SqlCaminho.h"

#include <algorithm>
#include <cctype>

#include "platform/Texto.h"

namespace tv {

namespace {

bool ComecaSemCaixa(std::string_view pTexto, std::string_view pPrefixo) {
    return IguaisSemCaixaAscii(pTexto.substr(0, pPrefixo.size()), pPrefixo);
}

bool NomeiaServidor(std::string_view pCaminho) {
    for (std::string_view protocolo : {"inet://", "inet4://", "inet6://", "wnet://", "xnet://"})
        if (ComecaSemCaixa(pCaminho, protocolo)) return true;
    // \\servidor\caminho (Windows named pipes).
    if (pCaminho.starts_with("\\\\")) return true;
    // [IPv6]:/caminho or [IPv6]/porta:/caminho.
    if (pCaminho.starts_with('[')) return true;
    // A local absolute or relative path: a host never starts with these.
    if (pCaminho.starts_with('/') || pCaminho.starts_with('\\') || pCaminho.starts_with('.')) return false;
    const auto doisPontos = pCaminho.find(':');
    if (doisPontos == std::string_view::npos || doisPontos == 0) return false;
    // C:\... or C:/... or C: alone: a drive letter, not a host.
    if (doisPontos == 1 && std::isalpha(static_cast<unsigned char>(pCaminho[0])) &&
        (pCaminho.size() == 2 || pCaminho[2] == '\\' || pCaminho[2] == '/'))
        return false;
    // host:caminho or host/porta:caminho; the host part holds no path separator
    // other than the "/" that sets a port number apart.
    const std::string_view servidor = pCaminho.substr(0, doisPontos);
    return servidor.find('\\') == std::string_view::npos &&
           std::count(servidor.begin(), servidor.end(), '/') <= 1;
}

}  // namespace

std::string CaminhoPeloServidor(std::string_view pCaminho) {
    if (pCaminho.empty() || NomeiaServidor(pCaminho)) return std::string(pCaminho);
    return "localhost:" + std::string(pCaminho);
}

}  // namespace tv
