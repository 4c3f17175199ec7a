#include "service/bo/PastaTrabalho.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "foundation/LogArquivo.h"
#include "platform/DescritorArquivo.h"

namespace tv {

namespace {

constexpr mode_t ModoPasta = S_ISGID | S_IRWXU | S_IRWXG;  // 2770

struct TUsuario {
    uid_t Uid;
    gid_t Gid;
};

std::optional<TUsuario> Usuario(const std::string& pNome) {
    if (pNome.empty()) return std::nullopt;
    std::vector<char> memoria(16384);
    passwd registro{};
    passwd* resultado = nullptr;
    if (::getpwnam_r(pNome.c_str(), &registro, memoria.data(), memoria.size(), &resultado) != 0 || !resultado)
        return std::nullopt;
    return TUsuario{resultado->pw_uid, resultado->pw_gid};
}

bool Membro(gid_t pGrupo) {
    if (::getegid() == pGrupo || ::geteuid() == 0) return true;
    const int quantos = ::getgroups(0, nullptr);
    if (quantos <= 0) return false;
    std::vector<gid_t> grupos(static_cast<size_t>(quantos));
    const int lidos = ::getgroups(quantos, grupos.data());
    for (int i = 0; i < lidos; ++i)
        if (grupos[static_cast<size_t>(i)] == pGrupo) return true;
    return false;
}

// A folder of the system: "/", any folder right under it, anything inside
// the system's own trees, and the folders right under /var (and so /dev
// and /dev/shm themselves). The service
// writes and deletes work files in its work folder: never in one of these.
bool PastaDoSistema(const std::filesystem::path& pCanonica) {
    // /dev itself is refused by its level; below it only /dev/shm holds
    // folders one may make, and those are judged as any other.
    static const char* const Arvores[] = {"/etc", "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                          "/boot", "/proc", "/sys", "/run"};
    const std::string texto = pCanonica.string();
    const auto niveis = std::distance(pCanonica.begin(), pCanonica.end());  // "/" counts as one
    if (niveis <= 2) return true;
    for (const char* arvore : Arvores)
        if (texto == arvore || texto.starts_with(std::string(arvore) + "/")) return true;
    return niveis == 3 && (texto.starts_with("/var/") || texto.starts_with("/dev/"));
}

// Why an existing folder cannot be the work folder ("" when it can): it must
// be this process's user's, writable by nobody else but the server's group
// (or this user's own group), and no folder of the system.
std::string MotivoPastaRecusada(const std::string& pPasta, const struct stat& pDados,
                                const std::optional<TUsuario>& pServidor) {
    std::error_code erro;
    const auto canonica = std::filesystem::canonical(pPasta, erro);
    if (erro) return "não foi possível resolver o caminho (" + erro.message() + ")";
    if (PastaDoSistema(canonica)) return "é uma pasta do sistema";
    if (pDados.st_uid != ::geteuid())
        return "pertence ao usuário " + std::to_string(pDados.st_uid) + ", não ao usuário do serviço";
    if (pDados.st_mode & S_IWOTH) return "qualquer usuário pode gravar nela";
    if (pDados.st_mode & S_ISVTX) return "é uma pasta compartilhada (sticky)";
    if ((pDados.st_mode & S_IWGRP) && pDados.st_gid != ::getegid() && (!pServidor || pDados.st_gid != pServidor->Gid))
        return "o grupo " + std::to_string(pDados.st_gid) + ", que não é o do servidor Firebird, pode gravar nela";
    return "";
}

}  // namespace

bool PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, const std::string& pUsuarioServidor,
                          std::string* pMotivo) {
    const auto recusa = [&](const std::string& pPorque) {
        if (pMotivo) *pMotivo = "A pasta de trabalho " + pPasta + " não pode ser usada: " + pPorque + ".";
        return false;
    };
    const auto servidor = Usuario(pUsuarioServidor);
    struct stat dados {};
    bool criada = false;
    if (::stat(pPasta.c_str(), &dados) != 0) {
        if (pTodosNiveis) {
            std::error_code erro;
            const std::filesystem::path pai = std::filesystem::path(pPasta).lexically_normal().parent_path();
            if (!pai.empty()) std::filesystem::create_directories(pai, erro);
        }
        if (::mkdir(pPasta.c_str(), S_IRWXU) == 0)
            criada = true;
        else if (errno != EEXIST)
            return false;
        if (::stat(pPasta.c_str(), &dados) != 0) return false;
    }
    if (!S_ISDIR(dados.st_mode)) return false;
    if (!criada) {
        // A folder the service did not make is used as it stands, and only
        // when it is safe to: nothing of it is changed.
        const std::string motivo = MotivoPastaRecusada(pPasta, dados, servidor);
        return motivo.empty() ? true : recusa(motivo);
    }

    std::string motivo;
    if (!servidor)
        motivo = "o usuário \"" + pUsuarioServidor + "\" não existe";
    else if (dados.st_gid != servidor->Gid) {
        if (!Membro(servidor->Gid))
            motivo = "o serviço não pertence ao grupo do servidor";
        else if (::chown(pPasta.c_str(), static_cast<uid_t>(-1), servidor->Gid) != 0)
            motivo = std::strerror(errno);
    }
    if (motivo.empty()) return ::chmod(pPasta.c_str(), ModoPasta) == 0 || (dados.st_mode & 07777) == ModoPasta;

    LogArquivo().Alerta(nullptr, "A pasta " + pPasta + " não pôde ser entregue ao grupo do servidor Firebird (" +
                                     pUsuarioServidor + "): " + motivo +
                                     ". O backup e a restauração não serão feitos pelo próprio servidor.");
    return true;
}

bool ServidorEscreveNaPasta(const std::string& pPasta, const std::string& pUsuarioServidor) {
    const auto servidor = Usuario(pUsuarioServidor);
    struct stat dados {};
    if (!servidor || ::stat(pPasta.c_str(), &dados) != 0 || !S_ISDIR(dados.st_mode)) return false;
    constexpr mode_t escreve = S_IWOTH | S_IXOTH;
    if (servidor->Uid == 0) return true;
    if (dados.st_uid == servidor->Uid) return (dados.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR);
    if (dados.st_gid == servidor->Gid) return (dados.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP);
    return (dados.st_mode & escreve) == escreve;
}

std::optional<uid_t> UidDoUsuario(const std::string& pNome) {
    const auto usuario = Usuario(pNome);
    if (!usuario) return std::nullopt;
    return usuario->Uid;
}

void EntregaArquivoAoServidor(const std::string& pArquivo) {
    // Through a descriptor of the file itself: a link swapped in after a
    // check by name would have chmod change the file it names.
    TArquivoRegular arquivo = AbreArquivoRegular(pArquivo, O_RDONLY | O_NOFOLLOW);
    if (arquivo.Aberto() && arquivo.Dados.st_uid == ::geteuid())
        ::fchmod(arquivo.Arquivo.Descritor(), S_IRUSR | S_IWUSR | S_IRGRP);
}

}  // namespace tv
