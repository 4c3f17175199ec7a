#pragma once
// TFormularioHttp: the multipart/form-data body of one HTTP request, as
// libcurl sends it. A file part is opened when the body is made (it must be
// a regular file; its size is fixed then) and read with pread as libcurl
// asks for bytes, so the file never sits in memory. A file that cannot be
// read, or that ends before the size it had, stops the transfer through
// TSessaoCurl::Interrompe (Arquivo).
//
// Owned by the request being sent; lives until its transfer is over. One
// thread.
#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ClienteHttp.h"
#include "platform/DescritorArquivo.h"
#include "platform/SessaoCurl.h"

namespace tv {

class TFormularioHttp {
public:
    // Raises EFalhaTransporteHttp (Arquivo) when a file part cannot be opened
    // or is not a regular file; nothing has been sent then.
    TFormularioHttp(TSessaoCurl& pSessao, const std::vector<TParteFormulario>& pPartes);
    ~TFormularioHttp();
    TFormularioHttp(const TFormularioHttp&) = delete;
    TFormularioHttp& operator=(const TFormularioHttp&) = delete;

    curl_mime* Mime() const { return vMime.get(); }

private:
    struct TFonteArquivo {
        TSessaoCurl* Sessao;
        std::string Caminho;
        TDescritorArquivo Descritor;
        uint64_t Tamanho = 0;
        uint64_t Posicao = 0;
    };
    static size_t Le(char* pDestino, size_t pTamanho, size_t pQuantidade, void* pFonte);
    static int Posiciona(void* pFonte, curl_off_t pDeslocamento, int pOrigem);

    struct TLiberaMime {
        void operator()(curl_mime* pMime) const { curl_mime_free(pMime); }
    };
    std::vector<std::unique_ptr<TFonteArquivo>> vFontes;
    // Owned from the constructor's first line, so a part that fails to open
    // raises with the parts made so far freed; released before the sources
    // its parts read.
    std::unique_ptr<curl_mime, TLiberaMime> vMime;
};

}  // namespace tv
