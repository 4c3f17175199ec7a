#include "service/bo/PastaTrabalho.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/LogArquivo.h"
#include "platform/DescritorArquivo.h"
#include "service/bo/RegraPastaTrabalho.h"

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

// Gives the folder this process just made, open as pPasta, to the group of
// pServidor (mode 2770); a folder that cannot be given to that group is left
// to this process alone (mode 0700), with an Alerta line.
bool EntregaPastaNova(const std::string& pCaminho, const TDescritorArquivo& pPasta, const struct stat& pDados,
                      const std::optional<TUsuario>& pServidor, const std::string& pUsuarioServidor) {
    std::string motivo;
    if (!pServidor)
        motivo = "o usuário \"" + pUsuarioServidor + "\" não existe";
    else if (pDados.st_gid != pServidor->Gid) {
        if (!Membro(pServidor->Gid))
            motivo = "o serviço não pertence ao grupo do servidor";
        else if (::fchown(pPasta.Descritor(), static_cast<uid_t>(-1), pServidor->Gid) != 0)
            motivo = std::strerror(errno);
    }
    if (motivo.empty())
        return ::fchmod(pPasta.Descritor(), ModoPasta) == 0 || (pDados.st_mode & 07777) == ModoPasta;
    LogArquivo().Alerta(nullptr, "A pasta " + pCaminho + " não pôde ser entregue ao grupo do servidor Firebird (" +
                                     pUsuarioServidor + "): " + motivo +
                                     ". O backup e a restauração não serão feitos pelo próprio servidor.");
    return true;
}

}  // namespace

bool PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, const std::string& pUsuarioServidor,
                          std::string* pMotivo) {
    const auto servidor = Usuario(pUsuarioServidor);
    TContasPastaTrabalho contas;
    contas.Servico = ::geteuid();
    contas.GrupoServico = ::getegid();
    if (servidor) {
        contas.UsuarioServidor = servidor->Uid;
        contas.GrupoServidor = servidor->Gid;
    }
    // A level another step made meanwhile is judged again, as it stands.
    for (int vez = 0; vez < 2; ++vez) {
        TPastaJulgada julgada = JulgaPastaTrabalho(pPasta, contas);
        if (julgada.Erro != 0) return false;
        if (!julgada.Motivo.empty()) {
            if (pMotivo) *pMotivo = "A pasta de trabalho " + pPasta + " não pode ser usada: " + julgada.Motivo + ".";
            return false;
        }
        if (julgada.Faltantes.empty()) return true;
        if (julgada.Faltantes.size() > 1 && !pTodosNiveis) return false;
        // Each level is made in the folder opened before it, and opened
        // itself without following a link, so that what is changed is what
        // was made: the levels between get mode 0755, the folder itself goes
        // to the server's group.
        TDescritorArquivo pai = std::move(julgada.Existente);
        for (size_t i = 0;; ++i) {
            const std::string& nome = julgada.Faltantes[i];
            if (::mkdirat(pai.Descritor(), nome.c_str(), S_IRWXU) != 0) {
                if (errno == EEXIST) break;
                return false;
            }
            TDescritorArquivo nova(
                ::openat(pai.Descritor(), nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat dados {};
            if (!nova.Aberto() || ::fstat(nova.Descritor(), &dados) != 0 || dados.st_uid != contas.Servico)
                return false;
            if (i + 1 == julgada.Faltantes.size())
                return EntregaPastaNova(pPasta, nova, dados, servidor, pUsuarioServidor);
            if (::fchmod(nova.Descritor(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0) return false;
            pai = std::move(nova);
        }
    }
    return false;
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
