#pragma once
// Runs a program of the system (unzip, openssl, md5sum, a tool of ours) as a
// real child process from an argv vector, never a shell, and answers its exit
// code with what it wrote to stdout and stderr.
#include <string>
#include <utility>
#include <vector>

namespace tv::teste {

struct ResultadoPrograma {
    int Codigo = -1;     // exit code; -1 when it could not start or a signal ended it
    std::string Saida;   // stdout and stderr together
};

// pArgv[0] is looked up in PATH. pAmbiente: variables set for the child on
// top of this process's environment.
ResultadoPrograma ExecutaPrograma(const std::vector<std::string>& pArgv,
                                  const std::vector<std::pair<std::string, std::string>>& pAmbiente = {});

}  // namespace tv::teste
