#pragma once
// The system programs a benchmark compares with (md5sum, split, isql-fb),
// run from an argument vector with their standard output discarded.
//
// Only for benchmark programs (one thread runs them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tv::bench {

// Runs pArgumentos (a bare program name is looked up in PATH) with this
// process's environment plus pAmbiente ("NAME=value" each) and waits for it;
// raises std::runtime_error unless it exits with 0. Answers the child's peak
// resident set in KiB; the child shares this process's memory until it
// execs, so that peak is at least this process's resident set at the start.
inline long ExecutaPrograma(std::vector<std::string> pArgumentos, std::vector<std::string> pAmbiente = {}) {
    std::vector<char*> argv;
    for (auto& argumento : pArgumentos) argv.push_back(argumento.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variavel = environ; *variavel; ++variavel) {
        const char* igual = std::strchr(*variavel, '=');
        bool substituida = false;
        for (const auto& extra : pAmbiente)
            substituida = substituida || (igual && extra.compare(0, extra.find('=') + 1, *variavel,
                                                                 static_cast<std::size_t>(igual - *variavel) + 1) == 0);
        if (!substituida) envp.push_back(*variavel);
    }
    for (auto& extra : pAmbiente) envp.push_back(extra.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    pid_t filho = 0;
    const int erro = posix_spawnp(&filho, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    int estado = 0;
    rusage uso{};
    if (erro != 0 || ::wait4(filho, &estado, 0, &uso) < 0 || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error("falhou: " + pArgumentos[0]);
    return uso.ru_maxrss;
}

}  // namespace tv::bench
