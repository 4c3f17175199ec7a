#pragma once
// An open file descriptor, closed when released. Reads and writes retry
// interrupted calls and short transfers; failures keep errno for the caller's
// message (ErroDoSistema).
//
// Not shared between threads; one object per open file.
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

// The whole content of a small file (a /proc or /sys entry); "" when it
// cannot be opened or a read fails, as when the process a /proc file
// describes ends while it is read. Never raises.
std::string LeArquivoPequeno(const std::string& pCaminho);

// The system's text for an errno value.
std::string DescricaoErro(int pErrno);
// DescricaoErro(errno): the last failed call of this thread.
std::string ErroDoSistema();

}  // namespace tv
