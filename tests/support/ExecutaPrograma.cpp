/*
 * Spawns a child with a merged environment, drains its output through one pipe until it closes,
 * then reaps it for the exit code.
 */
#include "support/ExecutaPrograma.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace tv::teste {

ResultadoPrograma ExecutaPrograma(const std::vector<std::string>& pArgv,
                                  const std::vector<std::pair<std::string, std::string>>& pAmbiente) {
    std::vector<std::string> ambiente;
    for (char** variavel = environ; *variavel; ++variavel) {
        bool substituida = false;
        // The "=" is part of the comparison, so an override of TZ drops "TZ=UTC" but keeps
        // "TZDIR=/x".
        for (const auto& [nome, valor] : pAmbiente)
            substituida = substituida || std::strncmp(*variavel, (nome + "=").c_str(), nome.size() + 1) == 0;
        if (!substituida) ambiente.emplace_back(*variavel);
    }
    for (const auto& [nome, valor] : pAmbiente) ambiente.push_back(nome + "=" + valor);
    // Both arrays point into the strings of pArgv and ambiente, so ambiente must be complete
    // before they are filled.
    std::vector<char*> argv, envp;
    for (const auto& a : pArgv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : ambiente) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    ResultadoPrograma resultado;
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) return resultado;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the copies, so the child keeps 1 and 2 while the pipe's own
    // descriptors close at exec.
    posix_spawn_file_actions_adddup2(&acoes, canal[1], 1);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], 2);
    pid_t filho = 0;
    const int erro = posix_spawnp(&filho, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    ::close(canal[1]);
    char bloco[4096];
    // Reading to the end comes before waitpid: a child with more output than the pipe holds would
    // block on its write and not exit.
    for (ssize_t n; erro == 0 && (n = ::read(canal[0], bloco, sizeof bloco)) > 0;)
        resultado.Saida.append(bloco, static_cast<size_t>(n));
    ::close(canal[0]);
    if (erro != 0) return resultado;
    int estado = 0;
    if (::waitpid(filho, &estado, 0) == filho && WIFEXITED(estado)) resultado.Codigo = WEXITSTATUS(estado);
    return resultado;
}

}  // namespace tv::teste
