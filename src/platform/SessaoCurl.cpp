/*
 * Sets up a libcurl easy handle, runs a transfer on it and turns a failing result code into an
 * EFalhaTransporte. The constructor sets the shared options and registers Acompanha with this
 * object as its data. Executa then blocks in curl_easy_perform, and libcurl calls Acompanha from
 * inside it, so the functions given to DefineAcompanhamento must be in place before that. A reason
 * that Interrompe stored in vInterrupcao outranks the kind worked out from libcurl's code and the
 * system errno.
 */
#include "platform/SessaoCurl.h"

#include <cerrno>
#include <exception>

#include "platform/Rede.h"

namespace tv {

namespace {

// The kind of a failure libcurl reported with pCodigoCurl after a socket
// call failed with pErroSistema (0 when none did).
TFalhaTransporte ClassificaFalhaCurl(int pCodigoCurl, int pErroSistema) {
    switch (static_cast<CURLcode>(pCodigoCurl)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TFalhaTransporte::NomeNaoResolvido;
        case CURLE_OPERATION_TIMEDOUT:
            return TFalhaTransporte::TempoEsgotado;
        case CURLE_FILESIZE_EXCEEDED:
            return TFalhaTransporte::RespostaGrande;
        case CURLE_ABORTED_BY_CALLBACK:
            return TFalhaTransporte::Cancelada;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return TFalhaTransporte::Tls;
        case CURLE_LOGIN_DENIED:
            return TFalhaTransporte::RecusaServidor;
        // libcurl has one code for a failed connection, so the errno tells a refusal from a
        // time-out; another errno, such as ENETUNREACH, gives Outra.
        case CURLE_COULDNT_CONNECT:
            if (pErroSistema == ECONNREFUSED) return TFalhaTransporte::ConexaoRecusada;
            if (pErroSistema == ETIMEDOUT) return TFalhaTransporte::TempoEsgotado;
            return TFalhaTransporte::Outra;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            // The connection broke after it was made, and the errno tells how: CURLE_GOT_NOTHING
            // with 0 gives ConexaoEncerrada, CURLE_RECV_ERROR with ECONNRESET gives
            // ConexaoReiniciada.
            switch (pErroSistema) {
                case 0:
                    return TFalhaTransporte::ConexaoEncerrada;
                case ECONNRESET:
                case EPIPE:
                    return TFalhaTransporte::ConexaoReiniciada;
                case ECONNABORTED:
                    return TFalhaTransporte::ConexaoAbortada;
                case ETIMEDOUT:
                    return TFalhaTransporte::TempoEsgotado;
                default:
                    return TFalhaTransporte::Outra;
            }
        default:
            return TFalhaTransporte::Outra;
    }
}

}  // namespace

TSessaoCurl::TSessaoCurl(const char* pProtocolos) : vErro(new char[CURL_ERROR_SIZE]) {
    IniciaCurl();
    vHandle = curl_easy_init();
    if (!vHandle) throw EFalhaTransporte("Não foi possível iniciar a transferência de rede.");
    vErro[0] = '\0';
    curl_easy_setopt(vHandle, CURLOPT_PROTOCOLS_STR, pProtocolos);
    curl_easy_setopt(vHandle, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer without copying the buffer; the destructor's body cleans up the
    // handle before the member vErro is freed.
    curl_easy_setopt(vHandle, CURLOPT_ERRORBUFFER, vErro.get());
    curl_easy_setopt(vHandle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(vHandle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(vHandle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(vHandle, CURLOPT_XFERINFOFUNCTION, Acompanha);
    // The handle holds this object's address, so the object must stay where it is; the deleted
    // copy operations also rule out moves.
    curl_easy_setopt(vHandle, CURLOPT_XFERINFODATA, this);
    // libcurl leaves progress calls off by default; without this 0, Acompanha would not run and a
    // cancellation would go unnoticed.
    curl_easy_setopt(vHandle, CURLOPT_NOPROGRESS, 0L);
}

TSessaoCurl::~TSessaoCurl() {
    curl_easy_cleanup(vHandle);
}

void TSessaoCurl::DefineTls(const std::string& pArquivoCA) {
    if (!pArquivoCA.empty()) curl_easy_setopt(vHandle, CURLOPT_CAINFO, pArquivoCA.c_str());
}

void TSessaoCurl::DefineAcompanhamento(std::function<bool()> pCancelado,
                                       std::function<void(uint64_t, uint64_t)> pProgresso) {
    vCancelado = std::move(pCancelado);
    vProgresso = std::move(pProgresso);
}

void TSessaoCurl::Interrompe(TFalhaTransporte pTipo, const std::string& pMensagem) {
    if (!vInterrupcao) vInterrupcao.emplace(pMensagem, pTipo);
}

int TSessaoCurl::Acompanha(void* pSessao, curl_off_t, curl_off_t, curl_off_t pTotalEnvio, curl_off_t pEnviados) {
    auto* sessao = static_cast<TSessaoCurl*>(pSessao);
    // Nothing may leave a libcurl callback by an exception.
    try {
        if (sessao->vCancelado && sessao->vCancelado()) {
            sessao->Interrompe(TFalhaTransporte::Cancelada, "Transferência cancelada.");
            return 1;
        }
        if (sessao->vProgresso)
            sessao->vProgresso(static_cast<uint64_t>(pEnviados), static_cast<uint64_t>(pTotalEnvio));
        return 0;
    } catch (const std::exception& e) {
        sessao->Interrompe(TFalhaTransporte::Outra, e.what());
    } catch (...) {
        sessao->Interrompe(TFalhaTransporte::Outra, "Falha desconhecida no acompanhamento da transferência.");
    }
    // A nonzero answer makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK; the reason was
    // stored beforehand, so Executa can report it.
    return 1;
}

std::optional<EFalhaTransporte> TSessaoCurl::Executa() {
    // The reason of an earlier run would otherwise be reported for a new failure, since Interrompe
    // keeps the first one it finds.
    vInterrupcao.reset();
    vErro[0] = '\0';
    const CURLcode codigo = curl_easy_perform(vHandle);
    if (codigo == CURLE_OK) return std::nullopt;
    long erroSistema = 0;
    curl_easy_getinfo(vHandle, CURLINFO_OS_ERRNO, &erroSistema);
    // The stored failure has only a text and a kind, so a new one is built that adds libcurl's
    // code and the errno.
    if (vInterrupcao)
        return EFalhaTransporte(vInterrupcao->what(), vInterrupcao->Tipo(), codigo, static_cast<int>(erroSistema));
    // libcurl may fail without filling the buffer; the first byte, zeroed above, shows that, and
    // the code's generic text is used.
    return EFalhaTransporte(vErro[0] ? vErro.get() : curl_easy_strerror(codigo),
                            ClassificaFalhaCurl(codigo, static_cast<int>(erroSistema)), codigo,
                            static_cast<int>(erroSistema));
}

}  // namespace tv
