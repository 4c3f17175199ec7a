/*
 * Makes temporary folders and removes them, either with their object or at exit, and has small
 * helpers to read, write and list files. The constructor records each folder with the process id
 * in one process-wide registry; the destructor takes it out again and deletes the tree itself.
 * What is still recorded when exit() runs the handler is removed there, under the registry's
 * mutex.
 */
#include "support/PastaTemporaria.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tv::teste {

namespace {

// The folders to remove at exit, each with the process that asked. Made on
// first use and never destroyed, so exit() finds them whatever static object
// went before; the handler is registered at that first use, before the log
// that CapturaLog points into such a folder writes its last line at exit.
struct PastasAoSair {
    std::mutex Trava;
    std::map<std::string, pid_t> Pastas;  // guarded by Trava
};

PastasAoSair& PastasRegistradasAoSair() {
    static PastasAoSair* const registro = [] {
        auto* novo = new PastasAoSair;
        std::atexit(RemovePastasDoProcesso);
        return novo;
    }();
    return *registro;
}

void EsquecePastaAoSair(const std::string& pPasta) {
    PastasAoSair& registro = PastasRegistradasAoSair();
    std::lock_guard<std::mutex> guarda(registro.Trava);
    registro.Pastas.erase(pPasta);
}

}  // namespace

void RemoveAoSairDoProcesso(const std::string& pPasta) {
    PastasAoSair& registro = PastasRegistradasAoSair();
    std::lock_guard<std::mutex> guarda(registro.Trava);
    // The map holds one process per path, so asking again for a recorded folder hands it to the
    // calling process.
    registro.Pastas[pPasta] = ::getpid();
}

void RemovePastasDoProcesso() {
    PastasAoSair& registro = PastasRegistradasAoSair();
    std::lock_guard<std::mutex> guarda(registro.Trava);
    const pid_t proprio = ::getpid();
    for (auto item = registro.Pastas.begin(); item != registro.Pastas.end();) {
        // A forked child inherits a copy of the map, where its parent's folders still carry the
        // parent's id; those are skipped.
        if (item->second != proprio) {
            ++item;
            continue;
        }
        std::error_code erro;
        // With erro given, a file system error does not throw out of the exit handler; the entry
        // is dropped even then.
        std::filesystem::remove_all(item->first, erro);
        item = registro.Pastas.erase(item);
    }
}

PastaTemporaria::PastaTemporaria(bool pAbertaATodos, const std::string& pBase) {
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string base = !pBase.empty() ? pBase : tmpdir && *tmpdir ? tmpdir : "/tmp";
    std::string modelo = (base.ends_with('/') ? base : base + "/") + "tidevault-teste-XXXXXX";
    // mkdtemp writes the chosen name over the six X in place, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    if (!mkdtemp(nome.data())) throw std::runtime_error("mkdtemp falhou");
    vCaminho = std::string(nome.data()) + "/";
    RemoveAoSairDoProcesso(vCaminho);
    // mkdtemp makes the folder with mode 0700; a later chmod is not cut by the umask.
    if (pAbertaATodos) ::chmod(nome.data(), 0777);
}

PastaTemporaria::~PastaTemporaria() {
    EsquecePastaAoSair(vCaminho);
    std::error_code erro;
    std::filesystem::remove_all(vCaminho, erro);
}

std::string LeArquivo(const std::string& pCaminho) {
    std::ifstream arquivo(pCaminho, std::ios::binary);
    std::ostringstream conteudo;
    conteudo << arquivo.rdbuf();
    return conteudo.str();
}

void EscreveArquivo(const std::string& pCaminho, const std::string& pConteudo) {
    std::ofstream arquivo(pCaminho, std::ios::binary | std::ios::trunc);
    arquivo << pConteudo;
}

std::vector<std::string> ConteudoPasta(const std::string& pPasta) {
    std::vector<std::string> nomes;
    // With erro given, a folder that cannot be opened yields the end iterator, so the list comes
    // back empty.
    std::error_code erro;
    for (const auto& item : std::filesystem::directory_iterator(pPasta, erro))
        nomes.push_back(item.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

void PastaCompartilhadaComServidor(const std::string& pPasta) {
    std::filesystem::create_directories(pPasta);
    const passwd* servidor = ::getpwnam("firebird");
    // An owner of -1 leaves the owner as it is; without a firebird user the group stays too.
    if (servidor && ::chown(pPasta.c_str(), static_cast<uid_t>(-1), servidor->pw_gid) != 0)
        throw std::runtime_error("chown " + pPasta);
    ::chmod(pPasta.c_str(), 02770);
}

}  // namespace tv::teste
