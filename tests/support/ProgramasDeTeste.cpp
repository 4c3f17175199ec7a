/*
 * Builds paths beside the running executable and waits for processes through a pidfd.
 */
#include "support/ProgramasDeTeste.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PastaAplicacao.h"

namespace tv::teste {

std::string ProgramaDeTeste(const std::string& pNome) {
    const std::string executavel = CaminhoExecutavel();
    // "/b/testes/x" gives "/b/testes/"; with no slash, npos + 1 wraps to 0 and pNome stands alone.
    return executavel.substr(0, executavel.rfind('/') + 1) + pNome;
}

bool AguardaFimDoProcesso(pid_t pPid, std::chrono::milliseconds pLimite) {
    const int descritor = static_cast<int>(::syscall(SYS_pidfd_open, pPid, 0));
    if (descritor < 0) return errno == ESRCH;
    // A pidfd becomes readable when its process ends, child or not; on a timeout poll answers 0.
    pollfd espera{descritor, POLLIN, 0};
    const bool terminou = ::poll(&espera, 1, static_cast<int>(pLimite.count())) == 1;
    ::close(descritor);
    return terminou;
}

}  // namespace tv::teste
