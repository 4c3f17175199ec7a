// TFuncoes: the connectivity probes, on libcurl.
#include <curl/curl.h>

#include <memory>

#include "foundation/Funcoes.h"
#include "platform/Rede.h"

namespace tv {

namespace {

using THandleCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A GET of pUrl over http or https only; null when libcurl fails.
THandleCurl NovoGet(const std::string& pUrl) {
    IniciaCurl();
    THandleCurl curl(curl_easy_init(), curl_easy_cleanup);
    if (curl) {
        curl_easy_setopt(curl.get(), CURLOPT_URL, pUrl.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    }
    return curl;
}

size_t DescartaCorpo(char*, size_t pTamanho, size_t pQuantidade, void*) { return pTamanho * pQuantidade; }

// The answer's status is all that is wanted: stop at the first byte of the body.
size_t InterrompeNoCorpo(char*, size_t, size_t, void*) { return 0; }

}  // namespace

bool TFuncoes::VerificaRedeConfigurada() { return RedeConfigurada(); }

bool TFuncoes::VerificaConexaoInternet() const {
    THandleCurl curl = NovoGet(EnderecoTesteInternet());
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    // Read time-out: less than one byte in 3 s ends the request.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 3L);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DescartaCorpo);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

bool TFuncoes::VerificaConectividade(const std::string& pUrl) {
    THandleCurl curl = NovoGet(pUrl);
    if (!curl) return false;
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "InetURL:/1.0");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    // Bounds like those of a desktop HTTP stack: 60 s to connect, 30 s
    // without a byte.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 60000L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, InterrompeNoCorpo);
    const CURLcode resultado = curl_easy_perform(curl.get());
    if (resultado != CURLE_OK && resultado != CURLE_WRITE_ERROR) return false;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status == 200 || status == 300;
}

std::string TFuncoes::EnderecoTesteInternet() const {
    std::lock_guard<std::mutex> guarda(vTravaEndereco);
    return vEnderecoTesteInternet;
}

void TFuncoes::SetEnderecoTesteInternet(const std::string& pEndereco) {
    std::lock_guard<std::mutex> guarda(vTravaEndereco);
    vEnderecoTesteInternet = pEndereco;
}

}  // namespace tv
