/*
 * Forks a child that gives up root, runs one action and reports through its exit status.
 */
#include "support/OutroUsuario.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tv::teste {

int ExecutaComoOutroUsuario(const std::function<int()>& pAcao) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The groups go first, since setuid gives up the right to change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(GidOutroUsuario) != 0 || ::setuid(UidOutroUsuario) != 0 ||
            ::geteuid() != UidOutroUsuario)
            ::_exit(255);
        ::_exit(pAcao());
    }
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0)
        if (errno != EINTR) return -1;
    // 255 is kept for a failed drop, so an action answering 255 also reads as -1.
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) == 255) return -1;
    return WEXITSTATUS(estado);
}

}  // namespace tv::teste
