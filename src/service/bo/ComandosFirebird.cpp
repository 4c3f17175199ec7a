/*
 * Builds the gfix and gbak command lines as argument vectors and renders them for the log. Each
 * builder lists its switches and passes them to ComLogin, which adds the login as environment
 * variables. BancoNoServidorLocal decides whether a backup can go through the service manager, and
 * GbakPeloServidor reads that choice back from the finished arguments.
 */
#include "service/bo/ComandosFirebird.h"

#include <algorithm>
#include <cctype>

#include "platform/SqlCaminho.h"

namespace tv {

namespace {

constexpr const char* Mascara = "********";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes from 0x80 up.
std::string Minusculas(std::string pTexto) {
    std::transform(pTexto.begin(), pTexto.end(), pTexto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return pTexto;
}

TComando ComLogin(std::vector<std::string> pArgumentos, const TParametrosConexao& pLogin) {
    TComando comando;
    comando.Argumentos = std::move(pArgumentos);
    comando.Ambiente = {{"ISC_USER", pLogin.User_Name}, {"ISC_PASSWORD", pLogin.Password}};
    return comando;
}

}  // namespace

std::optional<TBancoLocal> BancoNoServidorLocal(const std::string& pOrigem) {
    const std::string caminho = CaminhoPeloServidor(pOrigem);
    if (caminho.empty() || caminho.find("://") != std::string::npos) return std::nullopt;
    // host[/port]:path, or [address][/port]:path
    size_t fimHost = 0;
    // A bracketed IPv6 address has colons of its own, so the search for the separator starts after
    // the ']'. In "[::1]/3051:/d/a.fdb" fimHost becomes 5 and the colon found is the one at 10.
    if (caminho.front() == '[') {
        fimHost = caminho.find(']');
        if (fimHost == std::string::npos) return std::nullopt;
        ++fimHost;
    }
    const size_t doisPontos = caminho.find(':', fimHost);
    if (doisPontos == std::string::npos) return std::nullopt;
    const std::string servidor = caminho.substr(0, doisPontos);
    const std::string nome = Minusculas(servidor.substr(0, servidor.find('/', fimHost)));
    if (nome != "localhost" && nome != "127.0.0.1" && nome != "[::1]" && nome != "::1") return std::nullopt;
    // The port stays in the service address: "localhost/3051:/d/a.fdb" gives
    // "localhost/3051:service_mgr" and "/d/a.fdb".
    return TBancoLocal{servidor + ":service_mgr", caminho.substr(doisPontos + 1)};
}

TComando ComandoGfix(const std::string& pGfix, const TParametrosConexao& pLogin) {
    return ComLogin({pGfix, "-mend", "-full", "-ignore", CaminhoPeloServidor(pLogin.Database)}, pLogin);
}

TComando ComandoGbakBackup(const std::string& pGbak, const TParametrosConexao& pLogin, const std::string& pArquivo,
                           bool pPeloServidor) {
    // Asking for the service manager is not enough: a remote database still gets the "stdout"
    // form, so callers check the result with GbakPeloServidor.
    const auto local = pPeloServidor ? BancoNoServidorLocal(pLogin.Database) : std::nullopt;
    if (local) return ComLogin({pGbak, "-b", "-v", "-se", local->Servico, local->Caminho, pArquivo}, pLogin);
    return ComLogin({pGbak, "-b", "-v", CaminhoPeloServidor(pLogin.Database), "stdout"}, pLogin);
}

TComando ComandoGbakRestore(const std::string& pGbak, const TParametrosConexao& pLogin, const std::string& pArquivo,
                            const std::string& pBanco, bool pPeloServidor) {
    std::vector<std::string> argumentos = {pGbak, "-r", "-v", "-FIX_FSS_M", "WIN1252"};
    if (pPeloServidor)
        argumentos.insert(argumentos.end(), {"-se", "localhost:service_mgr", pArquivo, pBanco});
    else
        argumentos.insert(argumentos.end(), {"stdin", CaminhoPeloServidor(pBanco)});
    return ComLogin(std::move(argumentos), pLogin);
}

bool GbakPeloServidor(const TComando& pComando) {
    return std::find(pComando.Argumentos.begin(), pComando.Argumentos.end(), "-se") != pComando.Argumentos.end();
}

std::string TextoComando(const TComando& pComando) {
    std::string texto;
    for (const auto& [nome, valor] : pComando.Ambiente)
        texto += nome + "=" + (nome == "ISC_PASSWORD" ? std::string(Mascara) : valor) + " ";
    for (size_t i = 0; i < pComando.Argumentos.size(); ++i) {
        const std::string& argumento = pComando.Argumentos[i];
        if (i > 0) texto += " ";
        // The program at index 0 is quoted even if it starts with '-'; the empty test guards
        // front().
        const bool chave = i > 0 && !argumento.empty() && argumento.front() == '-';
        texto += chave ? argumento : "\"" + argumento + "\"";
    }
    return texto;
}

}  // namespace tv
