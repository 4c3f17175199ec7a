#pragma once
// The helper programs built from tests/programs/*.cpp, which sit beside the
// test binaries, and a wait for the end of a process.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace tv::teste {

// Full path of the helper program pNome.
std::string ProgramaDeTeste(const std::string& pNome);

// Waits, without sleeping in steps, until process pPid has ended (a zombie
// counts as ended) or pLimite has passed; true when it ended or does not
// exist.
bool AguardaFimDoProcesso(pid_t pPid, std::chrono::milliseconds pLimite);

}  // namespace tv::teste
