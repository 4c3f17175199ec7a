#pragma once
// The files of an archive step (a backup, its zip archive, the encrypted
// archive, the files extracted from an archive): opening the input, which
// must be a regular file (a FIFO, device or folder at that name is refused
// without blocking on it), and the output, which appears under its name only
// when complete (platform/GravacaoAtomica.h), with mode 0600 (a backup is the
// whole ERP database), after an older file of that name was removed: it would
// pass for the output of a step that failed.
//
// The work folder is shared with the Firebird server's group, whose members
// may rename and remove entries there: a file that one step wrote or checked
// reaches the next step as a TArquivoRetido, its open descriptor, never
// again by its name (a name can be swapped for a link or another file
// between two steps). A step that starts from a retained file reads
// through its descriptor; the output is handed on open as well.
//
// The functions keep no state; any thread may call them. A TArquivosEtapa
// belongs to one thread.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/GravacaoAtomica.h"

namespace tv {

// A work file held open from one step to the next: its path, its open
// descriptor and its state when it was checked.
struct TArquivoRetido {
    std::string Caminho;
    TDescritorArquivo Arquivo;
    struct stat Dados {};

    bool Aberto() const { return Arquivo.Aberto(); }
    // Whether pCaminho is this file's path.
    bool De(const std::string& pCaminho) const { return Aberto() && Caminho == pCaminho; }
    // Whether its name still names this very file (the same device and
    // inode; a link there does not).
    bool NomeConfere() const;
    // The descriptor rewound to the start for the next reader, its size in
    // pTamanho. Raises EInOutError naming the file when that fails.
    TDescritorArquivo& Rebobinado(int64_t& pTamanho);
};

// A work file read back from the shared folder and retained from here on:
// opened without following a link at its name, a regular file owned by one
// of pDonos with one name (AbreArquivoTrabalho, platform/DescritorArquivo.h).
// Raises EInOutError "O arquivo <path> não pode ser usado: <reason>" when it
// is not.
TArquivoRetido RetemArquivoTrabalho(const std::string& pCaminho, const std::vector<uid_t>& pDonos);

// The text of a retained file whose name no longer names it: "O arquivo
// <path> foi substituído na pasta de trabalho depois de gravado."
EInOutError Substituido(const std::string& pCaminho);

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
    // The same, handing the published file on open (TArquivoRetido).
    TArquivoRetido PublicaRetido();

private:
    TSaidaAtomica vSaida;
};

// A step that turns one file into another: the input open as a regular file,
// the target refused when it is the input itself (writing it would destroy
// the only copy before it was read), and the output made.
struct TArquivosEtapa {
    TArquivosEtapa(const std::string& pOrigem, const std::string& pDestino);
    // The input a former step retained, read through its descriptor from
    // the start.
    TArquivosEtapa(TArquivoRetido& pOrigem, const std::string& pDestino);

    int64_t Tamanho = 0;  // of the input when opened
    TDescritorArquivo Origem;
    TSaidaEtapa Saida;
};

}  // namespace tv
