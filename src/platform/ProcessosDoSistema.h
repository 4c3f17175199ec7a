#pragma once
// The running processes as /proc shows them. A process is named by the file
// name of its executable: the target of /proc/<pid>/exe, or argv[0] of
// /proc/<pid>/cmdline when that link cannot be read (another user's
// process). /proc/<pid>/comm is never used: it is cut at 15 characters.
// Kernel threads and zombies have no name.
//
// Thread-safe (reads only). A listing is a snapshot: a process may end, and
// its number be reused, right after it was read.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tv {

struct TProcessoSistema {
    pid_t Pid = 0;
    pid_t Pai = 0;     // parent's pid, 0 when unknown
    std::string Nome;  // executable file name without folder; empty when unknown
};

// Every process /proc lists, in pid order.
std::vector<TProcessoSistema> ListaProcessos();

// Full path of a process's executable (without the " (deleted)" mark left
// after the file was replaced); empty when it cannot be read.
std::string CaminhoExecutavelDoProcesso(pid_t pPid);

// Executable file name of a process as ListaProcessos gives it.
std::string NomeExecutavelDoProcesso(pid_t pPid);

}  // namespace tv
