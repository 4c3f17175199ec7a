/*
 * Builds a libcurl MIME tree from a list of parts and feeds file contents to it through two
 * callbacks. Text values are copied into the tree by the constructor, while a file part gets a
 * source record that vFontes owns and whose address is the callbacks' argument. Le sends bytes
 * from the record's position and advances it; Posiciona moves that position when libcurl needs to
 * send again.
 */
#include "platform/FormularioHttp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tv {

namespace {

void Falha(const std::string& pMensagem) {
    throw EFalhaTransporteHttp(pMensagem, TFalhaTransporte::Arquivo);
}

}  // namespace

TFormularioHttp::TFormularioHttp(TSessaoCurl& pSessao, const std::vector<TParteFormulario>& pPartes)
    : vMime(curl_mime_init(pSessao.Handle())) {
    if (!vMime) throw EFalhaTransporteHttp("Não foi possível montar o formulário HTTP.");
    for (const auto& parte : pPartes) {
        curl_mimepart* mime = curl_mime_addpart(vMime.get());
        if (!mime || curl_mime_name(mime, parte.Nome.c_str()) != CURLE_OK)
            throw EFalhaTransporteHttp("Não foi possível montar o formulário HTTP.");
        // The path alone picks the branch: a part with an open descriptor but an empty
        // CaminhoArquivo goes out as text.
        if (parte.CaminhoArquivo.empty()) {
            curl_mime_data(mime, parte.Valor.data(), parte.Valor.size());
            continue;
        }
        auto fonte = std::make_unique<TFonteArquivo>();
        fonte->Sessao = &pSessao;
        fonte->Caminho = parte.CaminhoArquivo;
        // A FIFO planted at the path must not hold the open. A part sent
        // from an open file reads its own copy of the descriptor.
        TArquivoRegular arquivo = parte.DescritorArquivo >= 0
                                      ? DuplicaArquivoRegular(parte.DescritorArquivo)
                                      : AbreArquivoRegular(parte.CaminhoArquivo, O_RDONLY);
        if (arquivo.NaoComum()) Falha("O arquivo " + parte.CaminhoArquivo + " não é um arquivo comum.");
        if (!arquivo.Aberto())
            Falha("Não foi possível abrir o arquivo " + parte.CaminhoArquivo + ": " + arquivo.Motivo());
        fonte->Descritor = std::move(arquivo.Arquivo);
        fonte->Tamanho = static_cast<uint64_t>(arquivo.Dados.st_size);
        // The record lives on the heap, so its address holds while vFontes grows. No free callback
        // is given because vFontes owns it.
        curl_mime_data_cb(mime, static_cast<curl_off_t>(fonte->Tamanho), Le, Posiciona, nullptr, fonte.get());
        curl_mime_filename(mime, parte.NomeArquivo.c_str());
        curl_mime_type(mime, parte.TipoConteudo.empty() ? "application/octet-stream" : parte.TipoConteudo.c_str());
        vFontes.push_back(std::move(fonte));
    }
}

TFormularioHttp::~TFormularioHttp() = default;

size_t TFormularioHttp::Le(char* pDestino, size_t pTamanho, size_t pQuantidade, void* pFonte) {
    auto* fonte = static_cast<TFonteArquivo*>(pFonte);
    // Cannot wrap below zero, since Le and Posiciona both keep Posicao at or under Tamanho. With
    // Tamanho 100000, Posicao 98304 and room for 16384 bytes, 1696 are asked for. Bytes appended
    // after the file was opened are never sent.
    const uint64_t resta = fonte->Tamanho - fonte->Posicao;
    const size_t pedido = static_cast<size_t>(std::min<uint64_t>(resta, pTamanho * pQuantidade));
    if (pedido == 0) return 0;
    ssize_t lidos;
    do {
        // The explicit offset matters for a duplicated descriptor, which shares its file offset
        // with the caller's: neither one moves the other.
        lidos = ::pread(fonte->Descritor.Descritor(), pDestino, pedido, static_cast<off_t>(fonte->Posicao));
    } while (lidos < 0 && errno == EINTR);
    if (lidos < 0) {
        fonte->Sessao->Interrompe(TFalhaTransporte::Arquivo,
                                  "Falha ao ler o arquivo " + fonte->Caminho + ": " + ErroDoSistema());
        return CURL_READFUNC_ABORT;
    }
    if (lidos == 0) {
        // The size was announced to the server: a shorter file cannot be sent.
        fonte->Sessao->Interrompe(TFalhaTransporte::Arquivo,
                                  "O arquivo " + fonte->Caminho + " diminuiu durante o envio.");
        return CURL_READFUNC_ABORT;
    }
    fonte->Posicao += static_cast<uint64_t>(lidos);
    return static_cast<size_t>(lidos);
}

int TFormularioHttp::Posiciona(void* pFonte, curl_off_t pDeslocamento, int pOrigem) {
    auto* fonte = static_cast<TFonteArquivo*>(pFonte);
    // An offset equal to Tamanho is accepted; the next Le then returns 0, the normal end of the
    // part.
    if (pOrigem != SEEK_SET || pDeslocamento < 0 || static_cast<uint64_t>(pDeslocamento) > fonte->Tamanho)
        return CURL_SEEKFUNC_CANTSEEK;
    fonte->Posicao = static_cast<uint64_t>(pDeslocamento);
    return CURL_SEEKFUNC_OK;
}

}  // namespace tv
