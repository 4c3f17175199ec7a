#pragma once
// What the work-folder tests share: folders made with an owner, a mode and
// an ACL, their state, the server's account, and paths outside the tests'
// folders removed at the end of a scope.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ExecutaPrograma.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

constexpr uid_t OutroUsuario = 65534;  // nobody, group nogroup

struct Estado {
    mode_t Modo = 0;
    uid_t Dono = 0;
    gid_t Grupo = 0;
    bool operator==(const Estado&) const = default;
};

std::optional<Estado> EstadoDe(const std::string& pCaminho) {
    struct stat dados {};
    if (::lstat(pCaminho.c_str(), &dados) != 0) return std::nullopt;
    return Estado{static_cast<mode_t>(dados.st_mode & 07777), dados.st_uid, dados.st_gid};
}

const passwd& Servidor() {
    static const passwd* servidor = ::getpwnam("firebird");
    if (!servidor) throw std::runtime_error("the Firebird server's user is needed");
    return *servidor;
}

// pPasta made with pModo, owned by pDono and pGrupo.
std::string Pasta(const std::string& pPasta, mode_t pModo, uid_t pDono = 0, gid_t pGrupo = 0) {
    fs::create_directory(pPasta);
    if (::chown(pPasta.c_str(), pDono, pGrupo) != 0 || ::chmod(pPasta.c_str(), pModo) != 0)
        throw std::runtime_error("chown/chmod " + pPasta);
    return pPasta;
}

// pPasta given the ACL entries pEntradas by the real setfacl (pOpcao "-m",
// or "-d" to set the default ACL).
std::string ComAcl(const std::string& pPasta, const std::string& pOpcao, const std::string& pEntradas) {
    std::vector<std::string> argumentos = {"setfacl"};
    if (pOpcao == "-d") argumentos.push_back("-d");
    argumentos.insert(argumentos.end(), {"-m", pEntradas, pPasta});
    const ResultadoPrograma resultado = ExecutaPrograma(argumentos);
    if (resultado.Codigo != 0) throw std::runtime_error("setfacl " + pPasta + ": " + resultado.Saida);
    return pPasta;
}

// A path outside the test's folders, removed with all it holds at the end
// of the scope whether the test made it or not (a folder the service should
// not have made).
struct RemoveAoFim {
    explicit RemoveAoFim(std::string pCaminho) : Caminho(std::move(pCaminho)) {}
    ~RemoveAoFim() {
        std::error_code erro;
        fs::remove_all(Caminho, erro);
    }
    RemoveAoFim(const RemoveAoFim&) = delete;
    RemoveAoFim& operator=(const RemoveAoFim&) = delete;
    std::string Caminho;
};

std::string ComBarra(const std::string& pPasta) { return pPasta.ends_with('/') ? pPasta : pPasta + "/"; }
std::string SemBarra(const std::string& pPasta) {
    return pPasta.ends_with('/') ? pPasta.substr(0, pPasta.size() - 1) : pPasta;
}

}  // namespace
}  // namespace tv::teste
