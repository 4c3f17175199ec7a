#pragma once
// The HTTP seam: one request on libcurl, with its own handle (the set-up of
// TSessaoCurl). Only http and https are spoken; redirects are not followed;
// TLS peers are always verified (against the system's store, or a CA file
// when one is given). Without a proxy, none is used at all: the http_proxy /
// https_proxy variables of the environment are ignored.
//
// The body goes out either from memory (Corpo) or as multipart/form-data
// (Formulario), whose file parts are read from disk as they are sent, so a
// file of any size costs a few buffers. The reply body is kept in memory, up
// to LimiteResposta: the replies this program reads are small JSON texts,
// and a larger one fails instead of growing without bound. A download names
// a file instead (ArquivoResposta): the body of a 200 reply is written to it
// as it arrives (same limit), and the file appears under its name only when
// the reply is complete (platform/GravacaoAtomica.h).
//
// A request can be watched (Progresso), stopped by its caller (Cancelado,
// asked about once a second at least, also while nothing moves), and given
// a minimum speed below which it fails (a read time-out that, unlike
// TempoLimite, lets a long upload run as long as it keeps moving).
//
// Thread-safe: requests share nothing. The callbacks run on the calling
// thread, inside ExecutaHttp.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FalhaTransporte.h"

namespace tv {

struct TProxyHttp {
    std::string Endereco;  // host, or a URL of an HTTP proxy
    int32_t Porta = 0;
    bool Autentica = false;
    std::string Usuario;
    std::string Senha;  // in clear, held only for the request
};

// One part of a multipart/form-data body.
struct TParteFormulario {
    // A text field.
    static TParteFormulario Texto(std::string pNome, std::string pValor);
    // A file sent from disk (a regular file; its size is taken when the
    // request starts). pTipoConteudo empty: "application/octet-stream".
    static TParteFormulario Arquivo(std::string pNome, std::string pCaminho, std::string pNomeArquivo,
                                    std::string pTipoConteudo = "");
    // A file sent from a descriptor already open (pDescritor, the caller's,
    // which must stay open until the request is done): its whole content,
    // read from its start, never looked up again by its name (pCaminho names
    // it in messages only).
    static TParteFormulario ArquivoAberto(std::string pNome, int pDescritor, std::string pCaminho,
                                          std::string pNomeArquivo, std::string pTipoConteudo = "");

    std::string Nome;
    std::string Valor;           // text field
    std::string CaminhoArquivo;  // file part: the file read; empty for a text field
    int DescritorArquivo = -1;   // file part sent from an open descriptor (not owned); -1: opened by its path
    std::string NomeArquivo;     // file part: the file name the server is given
    std::string TipoConteudo;    // file part
};

struct TRequisicaoHttp {
    std::string Metodo = "GET";  // "GET" or "POST"
    std::string Url;
    std::vector<std::string> Cabecalhos;  // "Name: value"
    std::string Corpo;                    // POST body, sent as given
    // Not empty: the POST body is multipart/form-data with these parts, and
    // Corpo is not sent.
    std::vector<TParteFormulario> Formulario;
    // HTTP Basic authentication, sent with the request when Usuario is set.
    std::string UsuarioBasico;
    std::string SenhaBasica;
    std::optional<TProxyHttp> Proxy;
    std::string ArquivoCA;  // empty: the system's certificate store
    // Whole request, connection included; zero: no limit.
    std::chrono::milliseconds TempoLimite{30000};
    // Setting up the connection; zero: libcurl's own limit (300 s).
    std::chrono::milliseconds TempoConexao{0};
    // Read time-out: fewer than VelocidadeMinima bytes a second, in either
    // direction, for TempoVelocidadeMinima fails the request (TempoEsgotado).
    // Zero: no minimum.
    long VelocidadeMinima = 0;
    std::chrono::seconds TempoVelocidadeMinima{0};
    // A reply body longer than this fails the request (RespostaGrande).
    uint64_t LimiteResposta = 16 * 1024 * 1024;
    // Not empty: the body of a 200 reply goes to this file (mode 0644,
    // replaced whole and synced once the reply is complete; on any failure it
    // is left as it was), not to TRespostaHttp::Corpo. A reply of another
    // status is kept in Corpo as usual. The file cannot be written: the
    // request fails (Arquivo).
    std::string ArquivoResposta;
    // Bytes of the request body sent so far and its whole size.
    std::function<void(uint64_t pEnviados, uint64_t pTotal)> Progresso;
    // True stops the request (Cancelada).
    std::function<bool()> Cancelado;
};

struct TRespostaHttp {
    long Status = 0;
    std::string LinhaStatus;  // "HTTP/1.1 500 Internal Server Error"
    std::string TipoConteudo;  // the reply's Content-Type; "" when it has none
    std::string Corpo;
};

// A request that got no HTTP reply: refused or dropped connection, name not
// resolved, TLS failure, time-out, cancelled, a file part that cannot be
// read, a reply too large, a reply's file that cannot be written. The text is libcurl's description, or this
// program's phrase for a failure of its own side; Tipo() says which kind.
class EFalhaTransporteHttp : public EFalhaTransporte {
public:
    using EFalhaTransporte::EFalhaTransporte;
    explicit EFalhaTransporteHttp(const EFalhaTransporte& pFalha) : EFalhaTransporte(pFalha) {}
};

// Sends the request; any HTTP status is a reply. Raises EFalhaTransporteHttp.
TRespostaHttp ExecutaHttp(const TRequisicaoHttp& pRequisicao);

}  // namespace tv
