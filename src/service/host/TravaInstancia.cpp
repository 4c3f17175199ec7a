#include "service/host/TravaInstancia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tv {

namespace {

constexpr mode_t ModoTrava = 0600;

std::string TextoRecusa(const std::string& pCaminho, const std::string& pMotivo) {
    return "Não foi possível usar o arquivo de trava \"" + pCaminho + "\": " + pMotivo;
}

// What stands at the lock's name, or whose file it is: the operator's to mend.
[[noreturn]] void Recusa(const std::string& pCaminho, const std::string& pMotivo) {
    throw ETravaInstancia(TextoRecusa(pCaminho, pMotivo), true);
}

}  // namespace

bool ErroTravaDoOperador(int pErrno) {
    switch (pErrno) {
        case ELOOP:         // a link at the name, or links in a loop on the way
        case EACCES:        // a folder or file the service's user may not use
        case EPERM:
        case ENOTDIR:       // a file where a folder of the path belongs
        case EISDIR:
        case ENAMETOOLONG:
        case EROFS:
            return true;
        default:
            return false;
    }
}

ETravaInstancia ErroTravaInstancia(const std::string& pCaminho, int pErrno) {
    const std::string motivo = pErrno == ELOOP ? "há um link simbólico no seu lugar." : DescricaoErro(pErrno);
    return ETravaInstancia(TextoRecusa(pCaminho, motivo), ErroTravaDoOperador(pErrno));
}

std::string CaminhoTravaInstancia(const std::string& pPastaAplicacao) {
    return pPastaAplicacao + "log/" + NomeTravaInstancia;
}

TDescritorArquivo TomaTravaInstancia(const std::string& pCaminho) {
    // flock needs only read access: a file the process cannot write (a
    // narrow umask made it 0400) still serves.
    TArquivoRegular arquivo = AbreArquivoRegular(pCaminho, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, ModoTrava);
    if (!arquivo.Aberto()) {
        if (arquivo.Erro != 0) throw ErroTravaInstancia(pCaminho, arquivo.Erro);
        Recusa(pCaminho, arquivo.Motivo());
    }
    const struct stat& dados = arquivo.Dados;
    if (dados.st_uid != ::geteuid())
        Recusa(pCaminho, "pertence a outro usuário (uid " + std::to_string(dados.st_uid) + ").");
    // A second name would be a file of the service's elsewhere, whose mode
    // the line below would change.
    if (dados.st_nlink != 1) Recusa(pCaminho, "tem outros nomes (links físicos).");
    if ((dados.st_mode & 07777) != ModoTrava && ::fchmod(arquivo.Arquivo.Descritor(), ModoTrava) != 0)
        throw ErroTravaInstancia(pCaminho, errno);
    while (::flock(arquivo.Arquivo.Descritor(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return {};
        // A file system that refuses locks (ENOLCK), as any other error of
        // the lock itself, may do better at the next start.
        if (errno != EINTR) throw ETravaInstancia(TextoRecusa(pCaminho, ErroDoSistema()), false);
    }
    return std::move(arquivo.Arquivo);
}

}  // namespace tv
