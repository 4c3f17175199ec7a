/*
 * Stops the local Firebird server by signalling its processes and starts it again by running a
 * shell script and checking its exit code. Stopping takes one snapshot of process ids, signals
 * them all and then waits until each id is gone from the process table, so a start that follows
 * meets no leftovers. The noexcept variant probes the port first and drops the script's result,
 * where the other start raises on failure.
 */
#include "support/ServidorFirebird.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcessosDoSistema.h"
#include "support/ProgramasDeTeste.h"

extern char** environ;

namespace tv::teste {

namespace {

// A completed TCP connect is the whole test: no Firebird request is sent, so true says that
// something accepts on the port, not that a database can be opened.
bool ServidorEscuta() {
    const int soquete = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (soquete < 0) return false;
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(3050);
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool escuta = ::connect(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    ::close(soquete);
    return escuta;
}

// The processes of the installed server: its guard and the server itself.
std::vector<pid_t> ProcessosDoServidor() {
    std::vector<pid_t> pids;
    for (const TProcessoSistema& processo : ListaProcessos()) {
        const std::string caminho = CaminhoExecutavelDoProcesso(processo.Pid);
        if (caminho == "/usr/sbin/fbguard" || caminho == "/usr/sbin/firebird") pids.push_back(processo.Pid);
    }
    return pids;
}

// The start script looks for the processes by name and would take one that
// has ended but is not reaped yet (its parent is the init process) for a
// running server.
bool AguardaRecolhimento(pid_t pPid) {
    // 500 tries 20 ms apart give about 10 s. Signal 0 delivers nothing and only asks whether the
    // id exists, which stays true for an ended process until its parent reaps it.
    for (int i = 0; i < 500; ++i) {
        if (::kill(pPid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool IniciaServidor() {
    const std::string script = std::string(TIDEVAULT_SOURCE_DIR) + "/scripts/start-firebird.sh";
    std::vector<char*> argv{const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int estado = 0;
    // A signal can interrupt the wait; without the retry estado would still be 0, which reads as a
    // normal exit with code 0.
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

}  // namespace

void ParaServidorFirebird() {
    const std::vector<pid_t> pids = ProcessosDoServidor();
    if (pids.empty()) throw std::runtime_error("nenhum processo do servidor Firebird encontrado");
    // All get the signal before the first wait, so they shut down side by side.
    for (const pid_t pid : pids) ::kill(pid, SIGTERM);
    for (const pid_t pid : pids)
        if (!AguardaFimDoProcesso(pid, std::chrono::seconds(15)) || !AguardaRecolhimento(pid))
            throw std::runtime_error("o processo " + std::to_string(pid) + " do servidor Firebird não terminou");
}

void IniciaServidorFirebird() {
    if (!IniciaServidor()) throw std::runtime_error("scripts/start-firebird.sh falhou");
}

void ReiniciaServidorFirebird() {
    ParaServidorFirebird();
    IniciaServidorFirebird();
}

void GaranteServidorFirebird() noexcept {
    if (!ServidorEscuta()) IniciaServidor();
}

}  // namespace tv::teste
