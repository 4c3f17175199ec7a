#include "platform/ClienteHttp.h"

#include <curl/curl.h>

#include <memory>

#include "platform/Rede.h"

namespace tv {

namespace {

using THandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using TLista = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

size_t GuardaCorpo(char* pDados, size_t pTamanho, size_t pQuantidade, void* pDestino) {
    static_cast<std::string*>(pDestino)->append(pDados, pTamanho * pQuantidade);
    return pTamanho * pQuantidade;
}

// Keeps the status line of the last reply (a proxy's CONNECT answer comes
// before the server's).
size_t GuardaLinhaStatus(char* pDados, size_t pTamanho, size_t pQuantidade, void* pDestino) {
    std::string linha(pDados, pTamanho * pQuantidade);
    if (linha.rfind("HTTP/", 0) == 0) {
        while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.pop_back();
        *static_cast<std::string*>(pDestino) = linha;
    }
    return pTamanho * pQuantidade;
}

}  // namespace

TRespostaHttp ExecutaHttp(const TRequisicaoHttp& pRequisicao) {
    IniciaCurl();
    THandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw EFalhaTransporteHttp("Não foi possível iniciar a requisição HTTP.");
    CURL* h = curl.get();
    TRespostaHttp resposta;
    char erro[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(h, CURLOPT_URL, pRequisicao.Url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(pRequisicao.TempoLimite.count()));
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, GuardaCorpo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta.Corpo);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, GuardaLinhaStatus);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &resposta.LinhaStatus);
    if (pRequisicao.Metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pRequisicao.Corpo.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, pRequisicao.Corpo.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    TLista cabecalhos(nullptr, curl_slist_free_all);
    auto adiciona = [&](const std::string& pCabecalho) {
        curl_slist* nova = curl_slist_append(cabecalhos.get(), pCabecalho.c_str());
        if (!nova) throw EFalhaTransporteHttp("Não foi possível montar os cabeçalhos HTTP.");
        cabecalhos.release();
        cabecalhos.reset(nova);
    };
    for (const auto& c : pRequisicao.Cabecalhos) adiciona(c);
    adiciona("Expect:");  // no 100-continue round trip before the body
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.get());

    if (!pRequisicao.UsuarioBasico.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(h, CURLOPT_USERNAME, pRequisicao.UsuarioBasico.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, pRequisicao.SenhaBasica.c_str());
    }
    if (pRequisicao.Proxy) {
        curl_easy_setopt(h, CURLOPT_PROXY, pRequisicao.Proxy->Endereco.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(pRequisicao.Proxy->Porta));
        if (pRequisicao.Proxy->Autentica) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, pRequisicao.Proxy->Usuario.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, pRequisicao.Proxy->Senha.c_str());
        }
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }
    if (!pRequisicao.ArquivoCA.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, pRequisicao.ArquivoCA.c_str());

    const CURLcode codigo = curl_easy_perform(h);
    if (codigo != CURLE_OK) throw EFalhaTransporteHttp(erro[0] ? erro : curl_easy_strerror(codigo));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.Status);
    return resposta;
}

}  // namespace tv
