// A work folder the Firebird server cannot use, where the server must write
// (a run that test-restores its backup: the server creates the restored
// database in the work folder): every step of the run fails at once, before
// any gfix or gbak runs, with a text naming the folder, the server's
// account and what to change. A folder it cannot write (root's, mode 0755;
// or the server's group's, 2770, with an ACL that denies the server's user
// or masks the group's writing) and one it cannot reach (a folder above it
// it cannot enter); the fake tools record every run. A plan that does not
// test-restore still backs up there, through the remote protocol.
#include <gtest/gtest.h>

#include <functional>

#include "data/model/RestoreExecucao.h"
#include "service/bo/ApoioFerramentasFalsas.h"
#include "service/bo/ApoioPastaTrabalho.h"
#include "service/bo/ArquivosTrabalho.h"

namespace tv::teste {
namespace {

using PastaTrabalhoServidorTest = PassosFerramentasFalsas;

TEST_F(PastaTrabalhoServidorTest, AFolderTheServerCannotUseFailsTheRunBeforeAnyTool) {
    PastaTemporaria base(false, "/tmp");
    ::chmod(base.Caminho().c_str(), 0755);
    const std::string doRoot = Pasta(base / "do-root", 0755);
    const std::string fechada = Pasta(base / "fechada", 0700);
    const std::string atras = Pasta(fechada + "/TMP", 02770, 0, Servidor().pw_gid);
    const std::string negada = ComAcl(Pasta(base / "negada", 02770, 0, Servidor().pw_gid), "-m", "u:firebird:---");
    const std::string mascarada = ComAcl(Pasta(base / "mascarada", 02770, 0, Servidor().pw_gid), "-m", "m::rx");
    const std::string conta = "o usuário do servidor Firebird (firebird), que cria nela o banco restaurado, ";
    const std::string outra = ", ou escolha outra pasta de trabalho";
    const struct {
        std::string Pasta;
        std::string Motivo;
    } pastas[] = {
        {doRoot, conta + "não pode gravar nela. Dê a pasta ao grupo dele com modo 2770 (chgrp firebird " + doRoot +
                     "; chmod 2770 " + doRoot + ")" + outra},
        {atras, conta + "não pode entrar na pasta " + fechada + ", acima dela. Deixe-o entrar nessa pasta (setfacl -m "
                        "u:firebird:x " + fechada + ")" + outra},
        {negada, conta + "não pode gravar nela. Deixe-o gravar nela pela ACL (setfacl -m u:firebird:rwx " + negada +
                     ")" + outra},
        {mascarada, conta + "não pode gravar nela. Deixe-o gravar nela pela ACL (setfacl -m u:firebird:rwx " +
                        mascarada + ")" + outra},
    };
    using TEtapa = std::function<bool(TProcessosBO&, TExecucaoBackup&)>;
    const TEtapa etapas[] = {
        [](TProcessosBO& pPassos, TExecucaoBackup& pExecucao) { return pPassos.RealizaVerificacao(&pExecucao); },
        [](TProcessosBO& pPassos, TExecucaoBackup& pExecucao) { return pPassos.RealizaBackup(&pExecucao); },
        [](TProcessosBO& pPassos, TExecucaoBackup& pExecucao) {
            TExecucaoRestore teste;
            teste.ID_Backup = pExecucao.ID_Backup;
            teste.NomeBackup = pExecucao.NomeBackup;
            teste.NomeBanco = teste.NomeArquivo = "RESTORE_TMP_" + IdentificadorDoNome(pExecucao.NomeBackup) + ".FB";
            return pPassos.RealizaRestore(&teste, {}, true);
        },
    };
    banco.Executa("UPDATE BACKUPS SET REALIZARESTORE = 1 WHERE ID = " + std::to_string(planoErp));
    for (const auto& pasta : pastas) {
        for (size_t etapa = 0; etapa < std::size(etapas); ++etapa) {
            SCOPED_TRACE(pasta.Pasta + ", step " + std::to_string(etapa));
            fs::remove(registroGbak);
            fs::remove(registroGfix);
            Define("DIRETORIOTMP", pasta.Pasta + "/");
            const size_t linhas = Atividades().size();
            auto execucao = NovaExecucao();
            TProcessosBO passos(&banco.Conexao());
            EXPECT_FALSE(etapas[etapa](passos, *execucao));
            EXPECT_EQ(passos.UltimoErro(),
                      "A pasta de trabalho " + pasta.Pasta + "/ não pode ser usada: " + pasta.Motivo + ".");
            EXPECT_EQ(Chamadas(registroGbak).size() + Chamadas(registroGfix).size(), 0u) << "no tool ran";
            const auto atividades = Atividades();
            EXPECT_EQ(atividades.size(), linhas + 1) << "its start row, and no error row";
        }
    }
    // Without a test restore the server need not write there.
    banco.Executa("UPDATE BACKUPS SET REALIZARESTORE = 0 WHERE ID = " + std::to_string(planoErp));
    for (const auto& pasta : pastas) {
        SCOPED_TRACE(pasta.Pasta);
        fs::remove(registroGbak);
        Define("DIRETORIOTMP", pasta.Pasta + "/");
        auto execucao = NovaExecucao();
        TProcessosBO passos(&banco.Conexao());
        EXPECT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
        const auto chamadas = Chamadas(registroGbak);
        ASSERT_EQ(chamadas.size(), 1u);
        EXPECT_EQ(chamadas[0].Argumentos.back(), "stdout") << "through the remote protocol";
    }
}

}  // namespace
}  // namespace tv::teste
