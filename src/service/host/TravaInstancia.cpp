#include "service/host/TravaInstancia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Excecao.h"

namespace tv {

namespace {

constexpr mode_t ModoTrava = 0600;

[[noreturn]] void Recusa(const std::string& pCaminho, const std::string& pMotivo) {
    throw EInOutError("Não foi possível usar o arquivo de trava \"" + pCaminho + "\": " + pMotivo);
}

}  // namespace

std::string CaminhoTravaInstancia(const std::string& pPastaAplicacao) {
    return pPastaAplicacao + "log/" + NomeTravaInstancia;
}

TDescritorArquivo TomaTravaInstancia(const std::string& pCaminho) {
    // flock needs only read access: a file the process cannot write (a
    // narrow umask made it 0400) still serves.
    TArquivoRegular arquivo = AbreArquivoRegular(pCaminho, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, ModoTrava);
    if (!arquivo.Aberto()) {
        if (arquivo.Erro == ELOOP) Recusa(pCaminho, "há um link simbólico no seu lugar.");
        Recusa(pCaminho, arquivo.Motivo());
    }
    const struct stat& dados = arquivo.Dados;
    if (dados.st_uid != ::geteuid())
        Recusa(pCaminho, "pertence a outro usuário (uid " + std::to_string(dados.st_uid) + ").");
    // A second name would be a file of the service's elsewhere, whose mode
    // the line below would change.
    if (dados.st_nlink != 1) Recusa(pCaminho, "tem outros nomes (links físicos).");
    if ((dados.st_mode & 07777) != ModoTrava && ::fchmod(arquivo.Arquivo.Descritor(), ModoTrava) != 0)
        Recusa(pCaminho, ErroDoSistema());
    while (::flock(arquivo.Arquivo.Descritor(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return {};
        if (errno != EINTR) Recusa(pCaminho, ErroDoSistema());
    }
    return std::move(arquivo.Arquivo);
}

}  // namespace tv
