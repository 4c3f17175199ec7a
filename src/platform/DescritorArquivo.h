#pragma once
// An open file descriptor, closed when released. Reads and writes retry
// interrupted calls and short transfers; failures keep errno for the caller's
// message (ErroDoSistema).
//
// Not shared between threads; one object per open file.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tv {

class TDescritorArquivo {
public:
    TDescritorArquivo() = default;
    explicit TDescritorArquivo(int pDescritor) : vDescritor(pDescritor) {}
    ~TDescritorArquivo();
    TDescritorArquivo(TDescritorArquivo&& pOutro) noexcept;
    TDescritorArquivo& operator=(TDescritorArquivo&& pOutro) noexcept;
    TDescritorArquivo(const TDescritorArquivo&) = delete;
    TDescritorArquivo& operator=(const TDescritorArquivo&) = delete;

    // open(2); an object that is not Aberto() when it fails.
    static TDescritorArquivo Abre(const std::string& pCaminho, int pModo, mode_t pPermissoes = 0666);

    bool Aberto() const { return vDescritor >= 0; }
    int Descritor() const { return vDescritor; }
    // Up to pTamanho bytes; fewer only at the end of the file. -1 on error.
    ssize_t Le(void* pDestino, size_t pTamanho);
    // Appends everything up to the end of the file; false on a read error.
    // Only for small files (settings), never for backups or archives.
    bool LeTudo(std::string& pConteudo);
    // False, with errno set, when not every byte could be written.
    bool EscreveTudo(const void* pOrigem, size_t pTamanho);
    // close(2), reporting its error (a write the disk refused may show only here).
    bool Fecha();
    // Hands the descriptor over to a new owner; this object no longer closes it.
    int Libera() {
        const int descritor = vDescritor;
        vDescritor = -1;
        return descritor;
    }

private:
    int vDescritor = -1;
};

// A file opened by AbreArquivoRegular.
struct TArquivoRegular {
    TDescritorArquivo Arquivo;  // open only when the path names a regular file
    struct stat Dados {};       // the file's state, when open
    int Erro = 0;               // errno of the call that failed; 0 when open or not a regular file

    bool Aberto() const { return Arquivo.Aberto(); }
    // Something other than a regular file stands at the path.
    bool NaoComum() const { return !Aberto() && Erro == 0; }
    // Why it is not open: the system's text of Erro, or "não é um arquivo comum.".
    std::string Motivo() const;
};

// Opens pCaminho with the open(2) flags pModo (pPermissoes for a file that
// O_CREAT makes) only when it is a regular file, without ever waiting on
// what stands there: the open itself does not block (O_NONBLOCK; a FIFO
// would hold a reader until a writer came, and a writer until a reader), and
// anything but a regular file (a FIFO with or without a peer, a device, a
// folder, a socket) is closed again unread and unwritten. The regular file is
// handed back in blocking mode, unless pModo asked for O_NONBLOCK.
TArquivoRegular AbreArquivoRegular(const std::string& pCaminho, int pModo, mode_t pPermissoes = 0666);

// The whole content of a small file (a /proc or /sys entry); "" when it
// cannot be opened or a read fails, as when the process a /proc file
// describes ends while it is read. Never raises.
std::string LeArquivoPequeno(const std::string& pCaminho);

// The system's text for an errno value.
std::string DescricaoErro(int pErrno);
// DescricaoErro(errno): the last failed call of this thread.
std::string ErroDoSistema();

}  // namespace tv
