/*
 * Runs one HTTP request from set-up to reply. ExecutaHttp turns the request into libcurl options
 * and starts the transfer, during which libcurl calls GuardaLinhaStatus with header lines and
 * GuardaCorpo with blocks of the body; both write through raw pointers into ExecutaHttp's local
 * variables. A 200 body meant for a file goes to a TSaidaAtomica, published only after the
 * transfer has succeeded, and other bodies gather in Corpo. A callback that has to stop the
 * transfer first records why with Interrompe, then returns a short count.
 */
#include "platform/ClienteHttp.h"

#include <curl/curl.h>

#include <cerrno>
#include <memory>

#include "platform/Excecao.h"
#include "platform/FormularioHttp.h"
#include "platform/GravacaoAtomica.h"
#include "platform/SessaoCurl.h"

namespace tv {

namespace {

using TLista = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

constexpr mode_t ModoArquivoResposta = 0644;

// The state GuardaCorpo keeps between blocks. It owns only Saida; the other pointers borrow
// objects that must outlive the transfer.
struct TRecepcao {
    TSessaoCurl* Sessao;
    TRespostaHttp* Resposta;
    uint64_t Limite;
    const std::string* Arquivo;             // empty: the body stays in memory
    std::unique_ptr<TSaidaAtomica> Saida;   // made at the first byte of a 200 reply
    uint64_t Recebidos = 0;
};

std::string FalhaGravacao(const std::string& pArquivo, int pErro) {
    return "Não foi possível gravar o arquivo " + pArquivo + ": " + DescricaoErro(pErro);
}

// The file of a 200 reply's body, made at its first use. Null (and the
// transfer interrupted) when it cannot be made.
TSaidaAtomica* SaidaDaResposta(TRecepcao& pRecepcao) {
    // A Saida that failed stays in pRecepcao, so that its Erro() can still be read after the null
    // return.
    if (!pRecepcao.Saida) {
        pRecepcao.Saida = std::make_unique<TSaidaAtomica>(*pRecepcao.Arquivo, ModoArquivoResposta);
        if (pRecepcao.Saida->Erro() != 0) {
            pRecepcao.Sessao->Interrompe(TFalhaTransporte::Arquivo,
                                         FalhaGravacao(*pRecepcao.Arquivo, pRecepcao.Saida->Erro()));
            return nullptr;
        }
    }
    return pRecepcao.Saida.get();
}

size_t GuardaCorpo(char* pDados, size_t pTamanho, size_t pQuantidade, void* pRecepcao) {
    auto* recepcao = static_cast<TRecepcao*>(pRecepcao);
    const size_t n = pTamanho * pQuantidade;
    // Tested before the block is stored: with a limit of 100 and 90 received, a block of 20 makes
    // 110 and is dropped whole, while one of 10 still passes. Returning less than the block's size
    // makes libcurl abort.
    if (recepcao->Recebidos + n > recepcao->Limite) {
        recepcao->Sessao->Interrompe(TFalhaTransporte::RespostaGrande,
                                     "Resposta HTTP maior que " + std::to_string(recepcao->Limite) + " bytes.");
        return 0;
    }
    recepcao->Recebidos += n;
    long status = 0;
    // The callback is not told the status, so the handle is asked at each block. An error page
    // thus goes to Corpo and never reaches the file.
    if (!recepcao->Arquivo->empty() &&
        curl_easy_getinfo(recepcao->Sessao->Handle(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200) {
        TSaidaAtomica* saida = SaidaDaResposta(*recepcao);
        if (!saida) return 0;
        if (!saida->Arquivo().EscreveTudo(pDados, n)) {
            recepcao->Sessao->Interrompe(TFalhaTransporte::Arquivo, FalhaGravacao(*recepcao->Arquivo, errno));
            return 0;
        }
        return n;
    }
    recepcao->Resposta->Corpo.append(pDados, n);
    return n;
}

// Keeps the status line of the last reply (a proxy's CONNECT answer comes
// before the server's).
size_t GuardaLinhaStatus(char* pDados, size_t pTamanho, size_t pQuantidade, void* pDestino) {
    // The data has no terminating zero; its length comes from the two sizes.
    std::string linha(pDados, pTamanho * pQuantidade);
    if (linha.rfind("HTTP/", 0) == 0) {
        while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.pop_back();
        *static_cast<std::string*>(pDestino) = linha;
    }
    // The full count also for headers that are not kept: any other number would abort the
    // transfer.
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

TParteFormulario TParteFormulario::ArquivoAberto(std::string pNome, int pDescritor, std::string pCaminho,
                                                std::string pNomeArquivo, std::string pTipoConteudo) {
    // Built on Arquivo so that CaminhoArquivo is filled too, an empty one being the sign of a text
    // field.
    TParteFormulario parte = Arquivo(std::move(pNome), std::move(pCaminho), std::move(pNomeArquivo),
                                     std::move(pTipoConteudo));
    parte.DescritorArquivo = pDescritor;
    return parte;
}

TRespostaHttp ExecutaHttp(const TRequisicaoHttp& pRequisicao) {
    TSessaoCurl sessao("http,https");
    CURL* h = sessao.Handle();
    TRespostaHttp resposta;
    TRecepcao recepcao{&sessao, &resposta, pRequisicao.LimiteResposta, &pRequisicao.ArquivoResposta, nullptr};

    curl_easy_setopt(h, CURLOPT_URL, pRequisicao.Url.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(pRequisicao.TempoLimite.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pRequisicao.TempoConexao.count()));
    // The two work as a pair: with 100 and 30 s, a transfer that stays under 100 bytes a second
    // for 30 s fails.
    if (pRequisicao.VelocidadeMinima > 0 && pRequisicao.TempoVelocidadeMinima.count() > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, pRequisicao.VelocidadeMinima);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(pRequisicao.TempoVelocidadeMinima.count()));
    }
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // A reply that announces its length is refused before its body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(pRequisicao.LimiteResposta));
    // GuardaCorpo counts the bytes as well, since a chunked reply announces no length.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, GuardaCorpo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, GuardaLinhaStatus);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &resposta.LinhaStatus);
    sessao.DefineAcompanhamento(pRequisicao.Cancelado, pRequisicao.Progresso);

    // Declared out here because libcurl does not copy the form: it has to exist until Executa
    // returns.
    std::unique_ptr<TFormularioHttp> formulario;
    if (pRequisicao.Metodo == "POST" && !pRequisicao.Formulario.empty()) {
        formulario = std::make_unique<TFormularioHttp>(sessao, pRequisicao.Formulario);
        curl_easy_setopt(h, CURLOPT_MIMEPOST, formulario->Mime());
    } else if (pRequisicao.Metodo == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The size is set before the body: CURLOPT_COPYPOSTFIELDS copies that many bytes, and
        // without it would stop at the first zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pRequisicao.Corpo.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, pRequisicao.Corpo.c_str());
    } else {
        // Any Metodo other than exactly "POST" goes out as GET, with neither Corpo nor Formulario.
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    // libcurl keeps only a pointer to this list, so it must live until the transfer is over.
    TLista cabecalhos(nullptr, curl_slist_free_all);
    auto adiciona = [&](const std::string& pCabecalho) {
        // Appending to a list returns its same head, so ownership is released before reset;
        // otherwise reset would free the list just extended. On failure the old list is untouched
        // and still freed by cabecalhos.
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

    // Thrown before anything is published, so an incomplete body never replaces the file.
    if (auto falha = sessao.Executa()) throw EFalhaTransporteHttp(*falha);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.Status);
    // The text belongs to the handle, so it is copied into the reply while the session still
    // exists.
    const char* tipo = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo) resposta.TipoConteudo = tipo;
    if (!pRequisicao.ArquivoResposta.empty() && resposta.Status == 200) {
        // An empty body made no file yet.
        TSaidaAtomica* saida = SaidaDaResposta(recepcao);
        // Null means the file could not be made. No transfer is left to interrupt at this point,
        // so the error is taken from Saida and thrown here.
        const int erro = saida ? saida->Publica(true) : recepcao.Saida->Erro();
        if (erro != 0)
            throw EFalhaTransporteHttp(FalhaGravacao(pRequisicao.ArquivoResposta, erro), TFalhaTransporte::Arquivo);
    }
    return resposta;
}

}  // namespace tv
