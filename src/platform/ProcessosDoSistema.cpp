/*
 * Reads the process table straight from /proc. The listing walks the numeric folder names, and for
 * each one takes the parent from stat and the name from the exe link or, failing that, from
 * cmdline, before sorting by pid. These reads are separate, so a process that ends between them
 * still gets an entry, with whatever could be read. Nothing is kept between calls.
 */
#include "platform/ProcessosDoSistema.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/DescritorArquivo.h"

namespace tv {

namespace {

std::string PastaDoProcesso(pid_t pPid) { return "/proc/" + std::to_string(pPid) + "/"; }

// The text after the last "/": "/usr/sbin/cron" gives "cron", and a text without a slash comes
// back whole.
std::string SemPasta(const std::string& pCaminho) {
    const auto barra = pCaminho.rfind('/');
    return barra == std::string::npos ? pCaminho : pCaminho.substr(barra + 1);
}

// Parent pid from /proc/<pid>/stat: "pid (comm) state ppid ...", where comm
// may itself hold blanks and parentheses.
pid_t LePai(pid_t pPid) {
    const std::string stat = LeArquivoPequeno(PastaDoProcesso(pPid) + "stat");
    // The search runs from the end because comm may hold ")" itself. For "42 (a) b) S 7 ..." the
    // last ")" is followed by a blank, the state letter and another blank, so the parent's number
    // starts four places after it.
    const auto fim = stat.rfind(')');
    if (fim == std::string::npos || fim + 4 >= stat.size()) return 0;
    try {
        // stol stops at the blank after the number, so the rest of the line needs no cutting.
        return static_cast<pid_t>(std::stol(stat.substr(fim + 4)));
    } catch (...) {
        return 0;
    }
}

}  // namespace

std::string CaminhoExecutavelDoProcesso(pid_t pPid) {
    char buffer[PATH_MAX + 1];
    // readlink writes no terminating NUL, so the text is built from the returned length.
    const ssize_t n = ::readlink((PastaDoProcesso(pPid) + "exe").c_str(), buffer, PATH_MAX);
    if (n <= 0) return {};
    std::string caminho(buffer, static_cast<size_t>(n));
    const std::string marca = " (deleted)";
    if (caminho.size() > marca.size() &&
        caminho.compare(caminho.size() - marca.size(), marca.size(), marca) == 0)
        caminho.erase(caminho.size() - marca.size());
    return caminho;
}

std::string NomeExecutavelDoProcesso(pid_t pPid) {
    const std::string caminho = CaminhoExecutavelDoProcesso(pPid);
    // An unreadable link falls through to cmdline, where the arguments are separated by NULs, so
    // argv[0] ends at the first one. An empty cmdline gives an empty name.
    if (!caminho.empty()) return SemPasta(caminho);
    const std::string linha = LeArquivoPequeno(PastaDoProcesso(pPid) + "cmdline");
    return SemPasta(linha.substr(0, linha.find('\0')));
}

std::vector<TProcessoSistema> ListaProcessos() {
    std::vector<TProcessoSistema> processos;
    // The unique_ptr closes the folder on every way out, including an exception while the list
    // grows.
    std::unique_ptr<DIR, int (*)(DIR*)> pasta(::opendir("/proc"), ::closedir);
    if (!pasta) return processos;
    while (const dirent* entrada = ::readdir(pasta.get())) {
        const std::string nome = entrada->d_name;
        // Only the folders named entirely by digits are processes; /proc also holds entries such
        // as "self" and "meminfo".
        if (nome.empty() || !std::all_of(nome.begin(), nome.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        TProcessoSistema processo;
        try {
            processo.Pid = static_cast<pid_t>(std::stol(nome));
        } catch (...) {
            continue;
        }
        processo.Pai = LePai(processo.Pid);
        processo.Nome = NomeExecutavelDoProcesso(processo.Pid);
        processos.push_back(std::move(processo));
    }
    // readdir promises no order, so the pid order is made here.
    std::sort(processos.begin(), processos.end(),
              [](const TProcessoSistema& a, const TProcessoSistema& b) { return a.Pid < b.Pid; });
    return processos;
}

}  // namespace tv
