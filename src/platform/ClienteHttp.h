#pragma once
// The HTTP seam: one request on libcurl, with its own handle, and its reply
// collected in memory. Only http and https are spoken; redirects are not
// followed; TLS peers are always verified (against the system's store, or a
// CA file when one is given). Without a proxy, none is used at all: the
// http_proxy / https_proxy variables of the environment are ignored.
//
// Thread-safe: requests share nothing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Excecao.h"

namespace tv {

struct TProxyHttp {
    std::string Endereco;  // host, or a URL of an HTTP proxy
    int32_t Porta = 0;
    bool Autentica = false;
    std::string Usuario;
    std::string Senha;  // in clear, held only for the request
};

struct TRequisicaoHttp {
    std::string Metodo = "GET";  // "GET" or "POST"
    std::string Url;
    std::vector<std::string> Cabecalhos;  // "Name: value"
    std::string Corpo;                    // POST body, sent as given
    // HTTP Basic authentication, sent with the request when Usuario is set.
    std::string UsuarioBasico;
    std::string SenhaBasica;
    std::optional<TProxyHttp> Proxy;
    std::string ArquivoCA;  // empty: the system's certificate store
    std::chrono::milliseconds TempoLimite{30000};  // whole request, connection included
};

struct TRespostaHttp {
    long Status = 0;
    std::string LinhaStatus;  // "HTTP/1.1 500 Internal Server Error"
    std::string Corpo;
};

// A request that got no HTTP reply: refused or dropped connection, name not
// resolved, TLS failure, time-out. The text is libcurl's description.
class EFalhaTransporteHttp : public Exception {
public:
    using Exception::Exception;
};

// Sends the request; any HTTP status is a reply. Raises EFalhaTransporteHttp.
TRespostaHttp ExecutaHttp(const TRequisicaoHttp& pRequisicao);

}  // namespace tv
