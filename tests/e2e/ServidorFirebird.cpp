/*
 * Finds the server's processes by comparing the executable path of every listed process with the
 * two installed paths, then signals, waits for or counts what it found. The list is read afresh at
 * each step, so waiting and the final check see what runs at that moment, a newly started process
 * included.
 */
#include "e2e/ServidorFirebird.h"

#include <signal.h>

#include <string>
#include <vector>

#include "platform/ProcessosDoSistema.h"
#include "support/ExecutaPrograma.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste::e2e {

namespace {

std::vector<pid_t> ProcessosDoServidor() {
    std::vector<pid_t> pids;
    for (const auto& processo : ListaProcessos()) {
        const std::string caminho = CaminhoExecutavelDoProcesso(processo.Pid);
        if (caminho == "/usr/sbin/fbguard" || caminho == "/usr/sbin/firebird") pids.push_back(processo.Pid);
    }
    return pids;
}

}  // namespace

bool ServidorFirebirdRodando() { return !ProcessosDoServidor().empty(); }

bool ParaServidorFirebird(std::chrono::milliseconds pLimite) {
    // The guardian first, so it does not start the server again.
    for (const pid_t pid : ProcessosDoServidor())
        if (CaminhoExecutavelDoProcesso(pid) == "/usr/sbin/fbguard") ::kill(pid, SIGTERM);
    for (const pid_t pid : ProcessosDoServidor()) ::kill(pid, SIGTERM);
    // pLimite holds for each process in turn, not for the whole stop: with the default 30 s and
    // two processes still ending, this loop can take 60 s.
    for (const pid_t pid : ProcessosDoServidor())
        if (!AguardaFimDoProcesso(pid, pLimite)) return false;
    return !ServidorFirebirdRodando();
}

bool IniciaServidorFirebird() {
    return ExecutaPrograma({"bash", std::string(TIDEVAULT_SOURCE_DIR) + "/scripts/start-firebird.sh"}).Codigo == 0;
}

ServidorFirebirdParado::ServidorFirebirdParado() : vParado(ParaServidorFirebird()) {}

ServidorFirebirdParado::~ServidorFirebirdParado() {
    if (!ServidorFirebirdRodando()) IniciaServidorFirebird();
}

bool ServidorFirebirdParado::Inicia() { return IniciaServidorFirebird(); }

}  // namespace tv::teste::e2e
