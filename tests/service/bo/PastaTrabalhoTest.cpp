// The work folder named by the setting DIRETORIOTMP, whether it exists or
// is to be made: it is used only when nobody but root, the service's user
// and the server's user and group may write in it, nobody else may rename it
// or a folder above it, and it is no folder of the system. A refused folder
// fails the backup at once with a text naming it and why, and nothing is
// made or changed; an existing folder is never changed; a missing one that
// is accepted is made and given to the server's group. With the real gbak
// and the local server, as root (the folders of other accounts are made by
// chown).
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/model/RestoreExecucao.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ProcessosBO.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

constexpr uid_t OutroUsuario = 65534;

struct Estado {
    mode_t Modo = 0;
    uid_t Dono = 0;
    gid_t Grupo = 0;
    bool operator==(const Estado&) const = default;
};

std::optional<Estado> EstadoDe(const std::string& pPasta) {
    struct stat dados {};
    if (::lstat(pPasta.c_str(), &dados) != 0) return std::nullopt;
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

using PastaTrabalhoTest = PassosBackup;

TEST_F(PastaTrabalhoTest, OneRuleForFoldersThatExistAndFoldersToBeMade) {
    const gid_t grupoServidor = Servidor().pw_gid;
    // Every folder of the cases below lies in folders of root's: this one
    // (mode 0755) right in the shared sticky /tmp, one right under "/", one
    // in /dev/shm.
    PastaTemporaria base(false, "/tmp");
    ::chmod(base.Caminho().c_str(), 0755);
    PastaTemporaria naRaiz(false, "/");
    Pasta(naRaiz.Caminho(), 02770, 0, grupoServidor);
    PastaTemporaria emDev(false, "/dev/shm");
    ::chmod(emDev.Caminho().c_str(), 0755);
    // A folder in /tmp itself that another user owns, and a name under /etc
    // nobody uses.
    PastaTemporaria alheiaEmTmp(false, "/tmp");
    const std::string doOutroEmTmp = Pasta(alheiaEmTmp.Caminho(), 0755, OutroUsuario, OutroUsuario);
    Pasta(doOutroEmTmp + "TMP", 0755);
    const RemoveAoFim emEtc("/etc/" + fs::path(SemBarra(base.Caminho())).filename().string());

    const std::string instalada = Pasta(base / "instalada", 02770, 0, grupoServidor);  // as the scripts make it
    const std::string doServidor = Pasta(base / "do-servidor", 0770, Servidor().pw_uid, grupoServidor);
    const std::string propria = Pasta(base / "propria", 0755);
    const std::string compartilhada = Pasta(base / "compartilhada", 01777);
    const std::string alheia = Pasta(base / "alheia", 0755, OutroUsuario, OutroUsuario);
    const std::string outroGrupo = Pasta(base / "outro-grupo", 0770, 0, OutroUsuario);
    const std::string grupoAcima = Pasta(base / "grupo-acima", 02770, 0, grupoServidor);
    Pasta(grupoAcima + "/TMP", 0755);
    const std::string aberta = Pasta(base / "aberta", 0777);
    fs::create_directory_symlink(instalada, base / "link");
    fs::create_directory_symlink(propria, aberta + "/link");
    fs::create_directory_symlink(emEtc.Caminho, base / "link-para-etc");
    Pasta(emDev / "TMP", 0755);

    const std::string sistema = "é uma pasta do sistema";
    const std::string acima = "outros usuários podem gravar na pasta ";
    struct Caso {
        std::string Pasta;
        std::string Motivo;  // "" when the folder is used
        bool Faltante = false;
    };
    const std::vector<Caso> casos = {
        // Used as they stand.
        {SemBarra(naRaiz.Caminho()), ""},
        {instalada, ""},
        {doServidor, ""},
        {propria, ""},
        {base / "link", ""},
        // Made, and given to the server's group.
        {base / "nova", "", true},
        // Refused.
        {"/", sistema},
        {"/usr/local", sistema},
        {"/var", sistema},
        {emDev / "TMP", sistema},
        {compartilhada, "qualquer usuário pode gravar nela"},
        {alheia, "pertence ao usuário 65534, não ao root, ao usuário do serviço nem ao do servidor Firebird"},
        {outroGrupo, "o grupo 65534, que não é o do servidor Firebird, pode gravar nela"},
        {grupoAcima + "/TMP", acima + grupoAcima + ", acima dela"},
        {doOutroEmTmp + "TMP", SemBarra(doOutroEmTmp) + ", no caminho dela, pertence ao usuário 65534 e está numa " +
                                   "pasta compartilhada (sticky)"},
        {aberta + "/link", acima + aberta + ", acima dela"},
        // Refused, and not made.
        {emEtc.Caminho, sistema, true},
        {base / "link-para-etc", sistema, true},
        {aberta + "/nova", acima + aberta + ", acima dela", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Pasta);
        const std::string pasta = ComBarra(caso.Pasta);
        Define("DIRETORIOTMP", pasta);
        ASSERT_EQ(fs::exists(caso.Pasta), !caso.Faltante) << "the case's folder is as the case says";
        const auto antes = EstadoDe(caso.Pasta);
        const auto conteudo = ConteudoPasta(pasta);
        auto execucao = NovaExecucao();
        TProcessosBO passos(&banco.Conexao());
        const bool feito = passos.RealizaBackup(execucao.get());
        if (caso.Motivo.empty()) {
            EXPECT_TRUE(feito) << passos.UltimoErro();
            EXPECT_TRUE(fs::is_regular_file(pasta + execucao->NomeBackup));
            if (caso.Faltante)
                EXPECT_EQ(EstadoDe(caso.Pasta), (Estado{02770, ::geteuid(), grupoServidor}));
            else
                EXPECT_EQ(EstadoDe(caso.Pasta), antes) << "an existing folder is never changed";
            continue;
        }
        EXPECT_FALSE(feito);
        EXPECT_EQ(passos.UltimoErro(), "A pasta de trabalho " + pasta + " não pode ser usada: " + caso.Motivo + ".");
        EXPECT_EQ(EstadoDe(caso.Pasta), antes) << "nothing made or changed";
        EXPECT_EQ(ConteudoPasta(pasta), conteudo) << "nothing was written there";
        // At once: one start row and no error row, as for a folder that
        // cannot be made.
        const auto atividades = Atividades();
        ASSERT_FALSE(atividades.empty());
        EXPECT_EQ(atividades.back().Acao, "Início");
    }
    EXPECT_FALSE(fs::exists(emEtc.Caminho)) << "nothing made under /etc";
}

// The restore folder (Restore/ in the work folder) follows the same rule:
// in a work folder the server's group may write, a member of it could
// rename the restore folder and put a link in its place, so it is refused
// and not made; in a work folder only the service writes, it is made with
// the levels it lacks.
TEST_F(PastaTrabalhoTest, TheRestoreFolderFollowsTheSameRule) {
    TExecucaoRestore restore;
    restore.ID_Backup = planoErp;
    restore.NomeBackup = "COPIA.FBK";
    restore.NomeBanco = restore.NomeArquivo = "RESTAURADO.FB";

    Pasta(tmp, 02770, 0, Servidor().pw_gid);
    TProcessosBO passos(&banco.Conexao());
    EXPECT_FALSE(passos.RealizaRestore(&restore, {}, false));
    EXPECT_EQ(passos.UltimoErro(), "A pasta de trabalho " + tmp + "Restore/ não pode ser usada: outros usuários podem "
                                   "gravar na pasta " + SemBarra(tmp) + ", acima dela.");
    EXPECT_FALSE(fs::exists(tmp + "Restore")) << "not made";

    fs::remove(tmp);
    EXPECT_FALSE(passos.RealizaRestore(&restore, {}, false));
    EXPECT_EQ(passos.UltimoErro(), "Arquivo do backup não foi encontrado: " + tmp + "Restore/COPIA.FBK");
    EXPECT_EQ(EstadoDe(tmp), (Estado{0755, ::geteuid(), ::getegid()}));
    EXPECT_EQ(EstadoDe(tmp + "Restore"), (Estado{02770, ::geteuid(), Servidor().pw_gid}));
}

// A work folder the server cannot write (root's, mode 0755): the backup goes
// through the remote protocol and this process writes it, but the test
// restore's database is created by the server, and its failure says that,
// naming the folder and the server's user.
TEST_F(PastaTrabalhoTest, ATestRestoreInAFolderTheServerCannotWriteSaysSo) {
    Pasta(tmp, 0755);
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
    TExecucaoRestore teste;
    teste.ID_Backup = planoErp;
    teste.NomeBackup = execucao->NomeBackup;
    teste.NomeBanco = teste.NomeArquivo = "RESTORE_TMP_" + IdentificadorDoNome(execucao->NomeBackup) + ".FB";
    EXPECT_FALSE(passos.RealizaRestore(&teste, {}, true));
    const std::string erro = "Falha no processo de restauração GBAK. Motivo: Não foi possível realizar o restore do "
                             "banco de dados (GBAK).\rO banco restaurado não pôde ser criado na pasta " + tmp +
                             ": o usuário do servidor Firebird (firebird), que o cria, não pode gravar nela.";
    EXPECT_EQ(passos.UltimoErro(), erro);
    const auto atividades = Atividades();
    ASSERT_FALSE(atividades.empty());
    EXPECT_EQ(atividades.back().Acao, "Erro");
    EXPECT_EQ(atividades.back().Texto, erro);
    EXPECT_FALSE(fs::exists(tmp + teste.NomeBanco));
}

}  // namespace
}  // namespace tv::teste
