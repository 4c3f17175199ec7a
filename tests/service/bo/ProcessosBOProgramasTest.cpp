// gbak and gfix run only when nobody but root and the service's user can
// change them: a tool of another user, one its group may write, or one in a
// folder its group may write is never started (so never handed the plan's
// login), and the step says which file and why. The tests run as root, so
// "another user" is nobody.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include "service/bo/ApoioFerramentasFalsas.h"

namespace tv::teste {
namespace {

class ProcessosBOProgramasTest : public PassosFerramentasFalsas {
protected:
    // Copies of the fake gbak and gfix in the folder pNome (mode pModoPasta)
    // of a root-only temporary folder, made the gbak path; the copy of
    // pFerramenta ("gbak", "gfix") gets the owner pDono and the mode pModo,
    // the other stays root's 0755. The folder, with "/".
    std::string Ferramentas(const std::string& pNome, mode_t pModoPasta, const std::string& pFerramenta,
                            uid_t pDono, mode_t pModo) {
        // With every link resolved, as the check names entries.
        const std::string pasta = fs::canonical(ferramentas.Caminho()).string() + "/" + pNome + "/";
        fs::create_directories(pasta);
        EXPECT_EQ(::chmod(pasta.c_str(), pModoPasta), 0);
        for (const char* nome : {"gbak", "gfix"}) {
            const std::string copia = pasta + nome;
            fs::copy_file(ProgramaDeTeste(nome), copia);
            const bool escolhida = pFerramenta == nome;
            EXPECT_EQ(::chown(copia.c_str(), escolhida ? pDono : 0, static_cast<gid_t>(-1)), 0);
            EXPECT_EQ(::chmod(copia.c_str(), escolhida ? pModo : 0755), 0);
        }
        UsaGbak(pasta + "gbak");
        return pasta;
    }
    static std::string Recusa(const std::string& pFerramenta, const std::string& pCaminho, const std::string& pMotivo) {
        return "O programa " + pFerramenta + " configurado não foi executado por não ser seguro: " + pCaminho +
               "\rMotivo: " + pMotivo +
               ". Verifique nas configurações do sistema e as permissões do programa e de suas pastas.";
    }

    PastaTemporaria ferramentas;
    const uid_t nobody = [] {
        const passwd* usuario = ::getpwnam("nobody");
        return usuario ? usuario->pw_uid : static_cast<uid_t>(-1);
    }();
    const std::string donoNobody =
        " pertence ao usuário nobody (uid " + std::to_string(nobody) +
        "); só são executados programas do root ou do usuário do serviço, root (uid 0)";
};

TEST_F(ProcessosBOProgramasTest, AGbakOthersCouldChangeIsNeverRun) {
    ASSERT_NE(nobody, static_cast<uid_t>(-1));
    const struct {
        const char* Nome;
        mode_t ModoPasta;
        uid_t Dono;
        mode_t Modo;
        std::string Motivo;  // of the gbak, as the folder's path is known: {} for a good gbak
    } casos[] = {
        {"bom", 0755, 0, 0755, ""},
        {"de-outro", 0755, nobody, 0755, "o arquivo %gbak" + donoNobody},
        {"grupo-escreve", 0755, 0, 0775, "o arquivo %gbak pode ser alterado por outros usuários (permissões 0775)"},
        {"pasta-do-grupo", 0775, 0, 0755, "a pasta % pode ser alterada por outros usuários (permissões 0775)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fs::remove(registroGbak);
        fs::remove_all(tmp);
        const std::string pasta = Ferramentas(caso.Nome, caso.ModoPasta, "gbak", caso.Dono, caso.Modo);
        std::string motivo = caso.Motivo;
        if (const size_t marca = motivo.find('%'); marca != std::string::npos)
            motivo.replace(marca, 1, motivo.find("a pasta") == 0 ? pasta.substr(0, pasta.size() - 1) : pasta);
        const std::string esperado = motivo.empty() ? "" : Recusa("GBAK", pasta + "gbak", motivo);

        auto execucao = NovaExecucao();
        TProcessosBO passos(&banco.Conexao());
        EXPECT_EQ(passos.RealizaBackup(execucao.get()), motivo.empty());
        EXPECT_EQ(passos.UltimoErro(), esperado);
        const auto atividades = Atividades();
        EXPECT_EQ(Contagem(atividades, "Erro"), 0) << "the step ends at once, as for a missing gbak";

        TExecucaoRestore restore;
        restore.ID_Backup = planoErp;
        restore.NomeBackup = execucao->NomeBackup;
        restore.NomeBanco = restore.NomeArquivo = "RESTORE_TMP_X.FB";
        EscreveArquivo(tmp + restore.NomeBackup, "backup");
        EXPECT_EQ(passos.RealizaRestore(&restore, {}, true), motivo.empty());
        EXPECT_EQ(passos.UltimoErro(), esperado);

        EXPECT_EQ(Chamadas(registroGbak).size(), motivo.empty() ? 2u : 0u) << "a refused gbak never started";
    }
}

// A gbak path that names no file this service would run, because nothing is
// there or because it is not absolute (a relative name, or the Windows path
// the desktop program may have written), is not found, as before; gfix beside
// it likewise. The text that a program is not safe is kept for files that
// are there (above).
TEST_F(ProcessosBOProgramasTest, AGbakPathThatIsNotAbsoluteOrNamesNothingIsNotFound) {
    const struct {
        std::string Gbak, Gfix;
    } casos[] = {
        {"gbak", "gfix"},
        {"bin/gbak", "bin/gfix"},
        {"C:\\Program Files\\Firebird\\Firebird_3_0\\gbak.exe", "gfix"},
        {ferramentas / "nao-existe/gbak", ferramentas / "nao-existe/gfix"},
    };
    const auto naoEncontrada = [](const std::string& pFerramenta, const std::string& pCaminho) {
        return "Biblioteca " + pFerramenta +
               " não encontrada no caminho configurado. Verifique nas configurações do sistema.\r" + pCaminho;
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Gbak);
        UsaGbak(caso.Gbak);
        auto execucao = NovaExecucao();
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
        EXPECT_EQ(passos.UltimoErro(), naoEncontrada("GBAK", caso.Gbak));
        TExecucaoRestore restore;
        restore.ID_Backup = planoErp;
        restore.NomeBackup = execucao->NomeBackup;
        restore.NomeBanco = restore.NomeArquivo = "RESTORE_TMP_X.FB";
        EscreveArquivo(tmp + restore.NomeBackup, "backup");
        EXPECT_FALSE(passos.RealizaRestore(&restore, {}, true));
        EXPECT_EQ(passos.UltimoErro(), naoEncontrada("GBAK", caso.Gbak));
        EXPECT_FALSE(passos.RealizaVerificacao(execucao.get()));
        EXPECT_EQ(passos.UltimoErro(), naoEncontrada("GFIX", caso.Gfix));
        EXPECT_EQ(Contagem(Atividades(), "Erro"), 0) << "each step ends at once";
    }
    EXPECT_TRUE(Chamadas(registroGbak).empty());
    EXPECT_TRUE(Chamadas(registroGfix).empty());
}

TEST_F(ProcessosBOProgramasTest, AGfixOthersCouldChangeIsNeverRun) {
    ASSERT_NE(nobody, static_cast<uid_t>(-1));
    const std::string pasta = Ferramentas("gfix-de-outro", 0755, "gfix", nobody, 0755);
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    EXPECT_FALSE(passos.RealizaVerificacao(execucao.get()));
    EXPECT_EQ(passos.UltimoErro(), Recusa("GFIX", pasta + "gfix", "o arquivo " + pasta + "gfix" + donoNobody));
    EXPECT_TRUE(Chamadas(registroGfix).empty());
    // The gbak beside it is good and runs.
    EXPECT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
    EXPECT_EQ(Chamadas(registroGbak).size(), 1u);
}

}  // namespace
}  // namespace tv::teste
