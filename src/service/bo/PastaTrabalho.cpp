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

#include "foundation/Definicoes.h"
#include "foundation/LogArquivo.h"
#include "platform/DescritorArquivo.h"
#include "service/bo/MotivosPastaTrabalho.h"
#include "service/bo/RegraPastaTrabalho.h"

namespace tv {

namespace {

constexpr mode_t ModoPasta = S_ISGID | S_IRWXU | S_IRWXG;  // 2770

struct TUsuario {
    std::string Nome;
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
    return TUsuario{pNome, resultado->pw_uid, resultado->pw_gid};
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

TContasPastaTrabalho ContasDaPasta(const std::optional<TUsuario>& pServidor) {
    TContasPastaTrabalho contas;
    contas.Servico = ::geteuid();
    contas.GrupoServico = ::getegid();
    if (!pServidor) return contas;
    contas.UsuarioServidor = pServidor->Uid;
    contas.GrupoServidor = pServidor->Gid;
    contas.GruposServidor = {pServidor->Gid};
    // Every group its login gets.
    int quantos = 64;
    for (int vez = 0; vez < 2; ++vez) {
        std::vector<gid_t> grupos(static_cast<size_t>(quantos));
        if (::getgrouplist(pServidor->Nome.c_str(), pServidor->Gid, grupos.data(), &quantos) >= 0) {
            grupos.resize(static_cast<size_t>(quantos));
            contas.GruposServidor = std::move(grupos);
            break;
        }
    }
    return contas;
}

TPastaPreparada Recusa(const std::string& pPasta, const TMotivoPasta& pMotivo) {
    TPastaPreparada recusada;
    recusada.Recusada = true;
    recusada.Motivo =
        "A pasta de trabalho " + pPasta + " não pode ser usada: " + pMotivo.Motivo + ". " + pMotivo.Correcao + ".";
    return recusada;
}

// Why the server's user cannot use the folder pJulgada found: it does not
// exist here, or there is a folder of the path it cannot enter, or it
// cannot write in the folder itself.
TMotivoPasta ServidorBarrado(const TPastaJulgada& pJulgada, const std::string& pUsuarioServidor,
                             const std::optional<TUsuario>& pServidor) {
    const std::string quem =
        "o usuário do servidor Firebird (" + pUsuarioServidor + "), que cria nela o banco restaurado, ";
    const std::string outra = ", ou escolha outra pasta de trabalho";
    if (!pServidor)
        return {quem + "não existe nesta máquina",
                std::string("Corrija a definição ") + definicao::UsuarioServidorFirebird.Nome};
    if (!pJulgada.ServidorNaoEntra.empty())
        return {quem + "não pode entrar na pasta " + pJulgada.ServidorNaoEntra + ", acima dela",
                "Deixe-o entrar nessa pasta (setfacl -m u:" + pUsuarioServidor + ":x " + pJulgada.ServidorNaoEntra +
                    ")" + outra};
    const std::string& pasta = pJulgada.CaminhoExistente;
    if (pJulgada.AclNaPasta)
        return {quem + "não pode gravar nela",
                "Deixe-o gravar nela pela ACL (setfacl -m u:" + pUsuarioServidor + ":rwx " + pasta + ")" + outra};
    return {quem + "não pode gravar nela", "Dê a pasta ao grupo dele com modo 2770 (chgrp " +
                                               NomeDoGrupo(pServidor->Gid) + " " + pasta + "; chmod 2770 " + pasta +
                                               ")" + outra};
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
                                     ". O servidor não gravará nela: o backup passará pelo protocolo remoto, e a "
                                     "restauração de teste não poderá ser feita.");
    return true;
}

// Makes the missing levels pJulgada found, each in the folder opened before
// it and opened itself without following a link, so that what is changed is
// what was made: the levels between get mode 0755, the folder itself goes
// to the server's group. False when a level cannot be made; true also when
// another step made one meanwhile (the caller judges the path again).
bool CriaNiveis(TPastaJulgada& pJulgada, const TContasPastaTrabalho& pContas,
                const std::optional<TUsuario>& pServidor, const std::string& pPasta,
                const std::string& pUsuarioServidor) {
    TDescritorArquivo pai = std::move(pJulgada.Existente);
    for (size_t i = 0; i < pJulgada.Faltantes.size(); ++i) {
        const std::string& nome = pJulgada.Faltantes[i];
        if (::mkdirat(pai.Descritor(), nome.c_str(), S_IRWXU) != 0) return errno == EEXIST;
        TDescritorArquivo nova(
            ::openat(pai.Descritor(), nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat dados {};
        if (!nova.Aberto() || ::fstat(nova.Descritor(), &dados) != 0 || dados.st_uid != pContas.Servico)
            return false;
        if (i + 1 == pJulgada.Faltantes.size())
            return EntregaPastaNova(pPasta, nova, dados, pServidor, pUsuarioServidor);
        if (::fchmod(nova.Descritor(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0) return false;
        pai = std::move(nova);
    }
    return false;
}

}  // namespace

TPastaPreparada PreparaPastaTrabalho(const std::string& pPasta, bool pTodosNiveis, bool pServidorPrecisa,
                                     const std::string& pUsuarioServidor, const std::string& pPastaInstalacao) {
    const auto servidor = Usuario(pUsuarioServidor);
    const TContasPastaTrabalho contas = ContasDaPasta(servidor);
    std::error_code erro;
    const std::string instalacao =
        pPastaInstalacao.empty() ? std::string() : std::filesystem::canonical(pPastaInstalacao, erro).string();
    TPastaPreparada preparada;
    // A level another step made meanwhile is judged again, as it stands, and
    // so is the folder made here, once made.
    for (int vez = 0; vez < 3; ++vez) {
        TPastaJulgada julgada = JulgaPastaTrabalho(pPasta, contas, instalacao);
        if (julgada.Erro != 0) return preparada;
        if (!julgada.Recusa.Vazio()) return Recusa(pPasta, julgada.Recusa);
        if (julgada.Faltantes.empty()) {
            if (pServidorPrecisa && !julgada.ServidorGrava)
                return Recusa(pPasta, ServidorBarrado(julgada, pUsuarioServidor, servidor));
            preparada.Pronta = true;
            preparada.ServidorGrava = julgada.ServidorGrava;
            return preparada;
        }
        if (julgada.Faltantes.size() > 1 && !pTodosNiveis) {
            preparada.Motivo = "A pasta " + CaminhoAbaixo(julgada.CaminhoExistente, julgada.Faltantes.front()) +
                               ", em que ela seria criada, não existe: crie-a ou escolha outra pasta de trabalho.";
            return preparada;
        }
        if (!CriaNiveis(julgada, contas, servidor, pPasta, pUsuarioServidor)) return preparada;
    }
    return preparada;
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
