// The work folder named by the setting DIRETORIOTMP, whether it exists or
// is to be made: it is used only when nobody but root, the service's user
// and the server's user and group may write in it or reach it through an
// ACL, nobody else may rename it or a folder above it, and it is no folder
// of the system; a missing one is made only where no other account or
// system component trusts what it finds. A refused folder fails the backup
// at once with a text naming it, why (accounts by their names) and what to
// change, and nothing is made or changed; an existing folder is never
// changed; a missing one that is accepted is made and given to the server's
// group. With the real gbak and the local server, as root (the folders of
// other accounts are made by chown, ACLs by the real setfacl).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/model/RestoreExecucao.h"
#include "service/bo/ApoioPastaTrabalho.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ProcessosBO.h"
#include "support/PastaTemporaria.h"

namespace tv::teste {
namespace {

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
    // A folder in /tmp itself that another user owns; names nobody uses under
    // /etc, in homes, in /var/spool, and in the places operators keep backups.
    PastaTemporaria alheiaEmTmp(false, "/tmp");
    const std::string doOutroEmTmp = Pasta(alheiaEmTmp.Caminho(), 0755, OutroUsuario, OutroUsuario);
    Pasta(doOutroEmTmp + "TMP", 0755);
    const std::string nome = fs::path(SemBarra(base.Caminho())).filename().string();
    const RemoveAoFim emEtc("/etc/" + nome), emRoot("/root/" + nome), emRootPorLink("/root/" + nome + "-link"),
        emHome("/home/" + nome), emSpool("/var/spool/" + nome), emBackups("/var/backups/" + nome),
        emSrv("/srv/" + nome);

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
    fs::create_directory_symlink("/root", base / "link-para-root");
    Pasta(emDev / "TMP", 0755);
    // ACLs: one that lets the server in, a default ACL and an ACL for another
    // account, a folder above that another account may write or only list,
    // and a default ACL a folder made in it would inherit.
    const std::string aclServidor = ComAcl(Pasta(base / "acl-servidor", 0750), "-m", "u:firebird:rwx");
    const std::string aclPadrao = ComAcl(Pasta(base / "acl-padrao", 02770, 0, grupoServidor), "-d", "u:nobody:rwx");
    const std::string aclAcesso = ComAcl(Pasta(base / "acl-acesso", 02770, 0, grupoServidor), "-m", "u:nobody:rx");
    const std::string acimaGrava = ComAcl(Pasta(base / "acima-grava", 0755), "-m", "u:nobody:rwx");
    Pasta(acimaGrava + "/TMP", 02770, 0, grupoServidor);
    const std::string acimaLista = ComAcl(Pasta(base / "acima-lista", 0755), "-m", "g:nogroup:rx");
    Pasta(acimaLista + "/TMP", 02770, 0, grupoServidor);
    const std::string herda = ComAcl(Pasta(base / "herda", 0755), "-d", "u:nobody:rwx");

    const std::string outra = ", ou escolha outra pasta de trabalho";
    const std::string sistema = "é uma pasta do sistema. Escolha uma pasta de dados fora das pastas do sistema (em "
                                "/srv ou /var/backups, por exemplo)";
    const std::string soDoServico = ". Deixe só o root e o usuário do serviço gravarem nessa pasta";
    const auto acima = [&](const std::string& pPasta) {
        return "outros usuários podem gravar na pasta " + pPasta + ", acima dela" + soDoServico + outra;
    };
    const auto naoCria = [&](const std::string& pArvore, const std::string& pLeva) {
        return "não existe, e o serviço não cria pastas em " + pArvore +
               ", onde outras contas ou o sistema confiam no que encontram" + pLeva +
               ". Crie-a você mesmo" + outra;
    };
    struct Caso {
        std::string Pasta;
        std::string Motivo;  // "" when the folder is used; else why, and what to change
        bool Faltante = false;
        bool PeloServidor = false;  // used: the server itself writes the backup there
    };
    const std::vector<Caso> casos = {
        // Used as they stand.
        {SemBarra(naRaiz.Caminho()), "", false, true},
        {instalada, "", false, true},
        {doServidor, "", false, true},
        {propria, "", false, false},
        {base / "link", "", false, true},
        {aclServidor, "", false, true},
        {acimaLista + "/TMP", "", false, true},
        // Made, and given to the server's group.
        {base / "nova", "", true, true},
        {emBackups.Caminho, "", true, true},
        {emSrv.Caminho, "", true, true},
        // Refused.
        {"/", sistema},
        {"/usr/local", sistema},
        {"/var", sistema},
        {emDev / "TMP", sistema},
        {compartilhada, "qualquer usuário pode gravar nela. Tire dos outros a permissão de gravar nela (chmod o-w " +
                            compartilhada + ")"},
        {alheia, "pertence ao usuário nobody, não ao root, ao usuário do serviço nem ao do servidor Firebird. Dê a "
                 "pasta ao root ou ao usuário do serviço (chown)" + outra},
        {outroGrupo, "o grupo nogroup, que não é o do servidor Firebird, pode gravar nela. Dê a pasta ao grupo do "
                     "servidor (chgrp firebird " + outroGrupo + ") ou tire do grupo a permissão de gravar nela "
                     "(chmod g-w " + outroGrupo + ")"},
        {grupoAcima + "/TMP", acima(grupoAcima)},
        {doOutroEmTmp + "TMP", SemBarra(doOutroEmTmp) + ", no caminho dela, pertence ao usuário nobody e está numa " +
                                   "pasta compartilhada (sticky). Escolha uma pasta de trabalho fora das pastas de "
                                   "outros usuários"},
        {aberta + "/link", acima(aberta)},
        {aclPadrao, "a ACL padrão dela dá ao usuário nobody acesso aos arquivos feitos nela. Tire a ACL padrão da "
                    "pasta (setfacl -k " + aclPadrao + ")"},
        {aclAcesso, "a ACL dela dá acesso ao usuário nobody. Tire essa entrada da ACL (setfacl -x u:nobody " +
                        aclAcesso + ")"},
        {acimaGrava + "/TMP", "a ACL da pasta " + acimaGrava + ", acima dela, deixa o usuário nobody gravar nela" +
                                  soDoServico + " (setfacl -m u:nobody:rx " + acimaGrava + ")" + outra},
        // Refused, and not made.
        {emEtc.Caminho, sistema, true},
        {base / "link-para-etc", sistema, true},
        {aberta + "/nova", acima(aberta), true},
        {emRoot.Caminho, naoCria("/root", ""), true},
        {emHome.Caminho, naoCria("/home", ""), true},
        {emSpool.Caminho, naoCria("/var/spool", ""), true},
        {base / "link-para-root/" + nome + "-link",
         naoCria("/root", " (o caminho dela leva a " + emRootPorLink.Caminho + ")"), true},
        {herda + "/TMP", "a ACL padrão da pasta " + herda + ", acima dela, que a pasta herdaria ao ser criada, dá "
                         "acesso ao usuário nobody. Tire a ACL padrão dessa pasta (setfacl -k " + herda +
                             "), ou crie você mesmo a pasta de trabalho", true},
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
            const auto backup = EstadoDe(pasta + execucao->NomeBackup);
            ASSERT_TRUE(backup.has_value());
            EXPECT_EQ(backup->Dono, caso.PeloServidor ? Servidor().pw_uid : ::geteuid()) << "who wrote the backup";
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
    for (const std::string& fora :
         {emEtc.Caminho, emRoot.Caminho, emRootPorLink.Caminho, emHome.Caminho, emSpool.Caminho})
        EXPECT_FALSE(fs::exists(fora)) << fora << ": nothing made there";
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
                                   "gravar na pasta " + SemBarra(tmp) + ", acima dela. Deixe só o root e o usuário do "
                                   "serviço gravarem nessa pasta, ou escolha outra pasta de trabalho.");
    EXPECT_FALSE(fs::exists(tmp + "Restore")) << "not made";

    fs::remove(tmp);
    EXPECT_FALSE(passos.RealizaRestore(&restore, {}, false));
    EXPECT_EQ(passos.UltimoErro(), "Arquivo do backup não foi encontrado: " + tmp + "Restore/COPIA.FBK");
    EXPECT_EQ(EstadoDe(tmp), (Estado{0755, ::geteuid(), ::getegid()}));
    EXPECT_EQ(EstadoDe(tmp + "Restore"), (Estado{02770, ::geteuid(), Servidor().pw_gid}));
}

// A work folder the server cannot write (root's, mode 0755): a plan that
// does not test-restore its backup backs up through the remote protocol
// (this process writes the backup), but the restore, whose database the
// server itself creates, fails before gbak runs, naming the folder, the
// server's account and what to change.
TEST_F(PastaTrabalhoTest, ATestRestoreInAFolderTheServerCannotWriteSaysSo) {
    Pasta(tmp, 0755);
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
    EXPECT_EQ(EstadoDe(tmp + execucao->NomeBackup)->Dono, ::geteuid());
    TExecucaoRestore teste;
    teste.ID_Backup = planoErp;
    teste.NomeBackup = execucao->NomeBackup;
    teste.NomeBanco = teste.NomeArquivo = "RESTORE_TMP_" + IdentificadorDoNome(execucao->NomeBackup) + ".FB";
    EXPECT_FALSE(passos.RealizaRestore(&teste, {}, true));
    const std::string pasta = SemBarra(tmp);
    EXPECT_EQ(passos.UltimoErro(), "A pasta de trabalho " + tmp + " não pode ser usada: o usuário do servidor Firebird "
                                   "(firebird), que cria nela o banco restaurado, não pode gravar nela. Dê a pasta ao "
                                   "grupo dele com modo 2770 (chgrp firebird " + pasta + "; chmod 2770 " + pasta +
                                   "), ou escolha outra pasta de trabalho.");
    const auto atividades = Atividades();
    ASSERT_FALSE(atividades.empty());
    EXPECT_EQ(atividades.back().Acao, "Início") << "at once, as for a folder that cannot be made";
    // The failed test restore discards the backup; a gbak that ran would
    // have left its capture file.
    EXPECT_EQ(ConteudoPasta(tmp), std::vector<std::string>{}) << "gbak never ran";
}

}  // namespace
}  // namespace tv::teste
