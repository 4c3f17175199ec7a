#include "platform/ClienteHttp.h"

#include <curl/curl.h>

#include <memory>

#include "platform/FormularioHttp.h"
#include "platform/SessaoCurl.h"

namespace tv {

namespace {

using TLista = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct TRecepcao {
    TSessaoCurl* Sessao;
    TRespostaHttp* Resposta;
    uint64_t Limite;
};

size_t GuardaCorpo(char* pDados, size_t pTamanho, size_t pQuantidade, void* pRecepcao) {
    auto* recepcao = static_cast<TRecepcao*>(pRecepcao);
    const size_t n = pTamanho * pQuantidade;
    if (recepcao->Resposta->Corpo.size() + n > recepcao->Limite) {
        recepcao->Sessao->Interrompe(TFalhaTransporte::RespostaGrande,
                                     "Resposta HTTP maior que " + std::to_string(recepcao->Limite) + " bytes.");
        return 0;
    }
    recepcao->Resposta->Corpo.append(pDados, n);
    return n;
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

TParteFormulario TParteFormulario::Texto(std::string pNome, std::string pValor) {
    TParteFormulario parte;
    parte.Nome = std::move(pNome);
    parte.Valor = std::move(pValor);
    return parte;
}

TParteFormulario TParteFormulario::Arquivo(std::string pNome, std::string pCaminho, std::string pNomeArquivo,
                                           std::string pTipoConteudo) {
    TParteFormulario parte;
    parte.Nome = std::move(pNome);
    parte.CaminhoArquivo = std::move(pCaminho);
    parte.NomeArquivo = std::move(pNomeArquivo);
    parte.TipoConteudo = std::move(pTipoConteudo);
    return parte;
}

TRespostaHttp ExecutaHttp(const TRequisicaoHttp& pRequisicao) {
    TSessaoCurl sessao("http,https");
    CURL* h = sessao.Handle();
    TRespostaHttp resposta;
    TRecepcao recepcao{&sessao, &resposta, pRequisicao.LimiteResposta};

    curl_easy_setopt(h, CURLOPT_URL, pRequisicao.Url.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(pRequisicao.TempoLimite.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pRequisicao.TempoConexao.count()));
    if (pRequisicao.VelocidadeMinima > 0 && pRequisicao.TempoVelocidadeMinima.count() > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, pRequisicao.VelocidadeMinima);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(pRequisicao.TempoVelocidadeMinima.count()));
    }
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // A reply that announces its length is refused before its body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(pRequisicao.LimiteResposta));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, GuardaCorpo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, GuardaLinhaStatus);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &resposta.LinhaStatus);
    sessao.DefineAcompanhamento(pRequisicao.Cancelado, pRequisicao.Progresso);

    std::unique_ptr<TFormularioHttp> formulario;
    if (pRequisicao.Metodo == "POST" && !pRequisicao.Formulario.empty()) {
        formulario = std::make_unique<TFormularioHttp>(sessao, pRequisicao.Formulario);
        curl_easy_setopt(h, CURLOPT_MIMEPOST, formulario->Mime());
    } else if (pRequisicao.Metodo == "POST") {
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
    sessao.DefineTls(pRequisicao.ArquivoCA);

    if (auto falha = sessao.Executa()) throw EFalhaTransporteHttp(*falha);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.Status);
    const char* tipo = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo) resposta.TipoConteudo = tipo;
    return resposta;
}

}  // namespace tv
