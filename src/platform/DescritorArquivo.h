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
#include <vector>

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
    // The same from offset pPosicao (pread), leaving the file's offset where
    // it stands.
    ssize_t LeEm(void* pDestino, size_t pTamanho, off_t pPosicao) const;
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
    std::string Recusa;         // AbreArquivoTrabalho: why a regular file there was refused

    bool Aberto() const { return Arquivo.Aberto(); }
    // Something other than a regular file stands at the path.
    bool NaoComum() const { return !Aberto() && Erro == 0 && Recusa.empty(); }
    // Why it is not open: Recusa, the system's text of Erro (a link where
    // none may stand: "há um link simbólico nesse nome."), or "não é um
    // arquivo comum.".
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

// A copy (dup, close-on-exec) of the open descriptor pDescritor with its
// state, open only when it is a regular file; it shares the file offset.
TArquivoRegular DuplicaArquivoRegular(int pDescritor);

// Files written into a folder that other accounts can write (the work
// folder, shared with the Firebird server): nothing planted at the name may
// redirect a write.
//
// CriaArquivoNovo creates pCaminho as a new regular file with pPermissoes
// (O_CREAT | O_EXCL | O_NOFOLLOW), open with pModo (O_WRONLY or O_RDWR, and
// other flags): any entry already at the name (a file, a link, even one to
// nowhere, a FIFO) fails it with EEXIST, so no file elsewhere is ever
// opened, emptied or written through it.
//
// SubstituiPorArquivoNovo first removes a regular file standing at the name
// (an older output: the name itself goes, another name of the same file
// keeps it unchanged), then creates as CriaArquivoNovo. Anything else there
// (a link, a FIFO, a folder, a device) is left as it is and refused as "não
// é um arquivo comum." (NaoComum), as is an entry planted again between the
// removal and the creation.
TArquivoRegular CriaArquivoNovo(const std::string& pCaminho, int pModo, mode_t pPermissoes = 0600);
TArquivoRegular SubstituiPorArquivoNovo(const std::string& pCaminho, int pModo, mode_t pPermissoes = 0600);

// A work file read back from such a folder: pCaminho opened with pModo
// without following a link at its name (O_NOFOLLOW; a link fails it, Erro
// ELOOP), and kept open only when it is a regular file that one of pDonos
// owns and that has no other name (st_nlink 1: another name could be a link
// someone placed to a file of the service elsewhere). When any of that
// fails the result is not open and Motivo() says why (MotivoArquivoTrabalho).
TArquivoRegular AbreArquivoTrabalho(const std::string& pCaminho, int pModo, const std::vector<uid_t>& pDonos);
// Why a file with the state pDados cannot be taken as a work file of one of
// pDonos ("" when it can): "pertence ao usuário <uid>, não ao esperado." or
// "tem N nomes; um arquivo de trabalho tem um só.".
std::string MotivoArquivoTrabalho(const struct stat& pDados, const std::vector<uid_t>& pDonos);

// The whole content of a small file (a /proc or /sys entry); "" when it
// cannot be opened or a read fails, as when the process a /proc file
// describes ends while it is read. Never raises.
std::string LeArquivoPequeno(const std::string& pCaminho);

// The system's text for an errno value.
std::string DescricaoErro(int pErrno);
// DescricaoErro(errno): the last failed call of this thread.
std::string ErroDoSistema();

}  // namespace tv
