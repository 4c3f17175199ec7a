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

}  // namespace

bool PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, const std::string& pUsuarioServidor) {
    std::error_code erro;
    if (!std::filesystem::is_directory(pPasta, erro)) {
        if (pTodosNiveis) {
            const std::filesystem::path pai = std::filesystem::path(pPasta).lexically_normal().parent_path();
            if (!pai.empty()) std::filesystem::create_directories(pai, erro);
        }
        if (::mkdir(pPasta.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    }
    struct stat dados {};
    if (::stat(pPasta.c_str(), &dados) != 0 || !S_ISDIR(dados.st_mode)) return false;
    if (dados.st_uid != ::geteuid()) return true;

    const auto servidor = Usuario(pUsuarioServidor);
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

    ::chmod(pPasta.c_str(), S_IRWXU);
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
