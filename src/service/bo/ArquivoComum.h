#pragma once
// The files of an archive step (a backup, its zip archive, the encrypted
// archive, the files extracted from an archive): opening the input, which
// must be a regular file (a FIFO, device or folder at that name is refused
// without blocking on it), and the output, which appears under its name only
// when complete (platform/GravacaoAtomica.h), with mode 0600 (a backup is the
// whole ERP database), after an older file of that name was removed: it would
// pass for the output of a step that failed.
//
// The functions keep no state; any thread may call them. A TArquivosEtapa
// belongs to one thread.
#include <cstdint>
#include <string>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/GravacaoAtomica.h"

namespace tv {

// pCaminho open for reading, its size in pTamanho. Raises EInOutError
// "Não foi possível abrir o arquivo <path>: <reason>" when it cannot be opened
// and "O arquivo <path> não é um arquivo comum." for anything but a regular
// file.
TDescritorArquivo AbreArquivoComum(const std::string& pCaminho, int64_t& pTamanho);

// The failure of a step whose input changed size while it was read (a file
// still being written, or replaced): its output would hold part of a file.
EInOutError MudouDeTamanho(const std::string& pCaminho);

// Removes an older pDestino (none is fine). Raises EInOutError when it cannot
// be removed.
void RemoveDestinoAnterior(const std::string& pDestino);

// The output of a step under pDestino: an older file removed, the temporary
// file made. Raises EInOutError when either fails.
class TSaidaEtapa {
public:
    explicit TSaidaEtapa(const std::string& pDestino);
    // The temporary file, open for writing.
    TDescritorArquivo& Arquivo() { return vSaida.Arquivo(); }
    // Raises EInOutError naming the target when the write fails.
    void Grava(const void* pDados, size_t pTamanho);
    // Syncs and renames the file over the target; raises EInOutError naming
    // the target when that fails. Without it the temporary file is removed.
    void Publica();

private:
    TSaidaAtomica vSaida;
};

// A step that turns one file into another: the input open as a regular file,
// the target refused when it is the input itself (writing it would destroy
// the only copy before it was read), and the output made.
struct TArquivosEtapa {
    TArquivosEtapa(const std::string& pOrigem, const std::string& pDestino);

    int64_t Tamanho = 0;  // of the input when opened
    TDescritorArquivo Origem;
    TSaidaEtapa Saida;
};

}  // namespace tv
