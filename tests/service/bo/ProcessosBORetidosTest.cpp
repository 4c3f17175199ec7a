// The backup gbak wrote and the zip, handed from step to step in a work
// folder that the server's group may write: swapped at their names between
// the steps, or while a step runs, for a link to a file of the service
// elsewhere or for another file, they fail the step with a text that says
// so; what the archive holds is only ever the backup gbak wrote. With the
// real gbak and the local Firebird server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "service/bo/ApoioProcessos.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/LeituraZip.h"
#include "service/bo/ProcessosBO.h"
#include "support/PastaTemporaria.h"
#include "support/PlantaLinks.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

class ProcessosBORetidosTest : public PassosBackup {
protected:
    ProcessosBORetidosTest() : execucao(NovaExecucao()) {
        // A file only the service's user may read, outside the work folder.
        EscreveArquivo(segredo, "conteúdo que só o serviço lê");
        ::chmod(segredo.c_str(), 0600);
    }
    std::string Fbk() const { return tmp + execucao->NomeBackup; }
    std::string Zip() const { return tmp + execucao->NomeArquivo; }
    // Runs the backup with the real gbak and keeps a copy of what it wrote.
    void Backup() {
        ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
        fs::copy_file(Fbk(), copia);
    }
    // The name swapped by a member of the server's group: a link to the
    // service's file, or another file renamed in.
    static std::vector<std::pair<std::string, std::function<void(const std::string&, const std::string&)>>> Trocas() {
        return {
            {"link", [](const std::string& pNome, const std::string& pAlvo) {
                 fs::rename(pNome, pNome + ".original");
                 fs::create_symlink(pAlvo, pNome);
             }},
            {"outro arquivo", [](const std::string& pNome, const std::string& pAlvo) {
                 fs::rename(pNome, pNome + ".original");
                 fs::copy_file(pAlvo, pNome + ".novo");
                 fs::rename(pNome + ".novo", pNome);
             }},
        };
    }

    std::unique_ptr<TExecucaoBackup> execucao;
    TProcessosBO passos{&banco.Conexao()};
    PastaTemporaria fora;
    const std::string segredo = fora / "segredo";
    const std::string copia = fora / "backup-gravado.fbk";
};

TEST_F(ProcessosBORetidosTest, ABackupSwappedBeforeTheZipIsNeverArchived) {
    for (const auto& [nome, troca] : Trocas()) {
        SCOPED_TRACE(nome);
        Backup();
        troca(Fbk(), segredo);
        EXPECT_FALSE(passos.CompactaArquivo(execucao.get()));
        EXPECT_EQ(passos.UltimoErro(), "Falha no processo de compactação: O arquivo " + Fbk() +
                                           " foi substituído na pasta de trabalho depois de gravado.");
        EXPECT_FALSE(fs::exists(Zip())) << "an archive was made of the swapped file";
        EXPECT_EQ(LeArquivo(segredo), "conteúdo que só o serviço lê");
        EXPECT_EQ(Atividades().back().Acao, "Erro");
        fs::remove(Fbk());
        fs::remove(Fbk() + ".original");
        fs::remove(copia);
    }
}

// The test restore proves the file the zip then takes: a backup swapped
// before it (here for a link to the very backup, which gbak would restore
// well) fails the restore.
TEST_F(ProcessosBORetidosTest, ABackupSwappedBeforeTheTestRestoreFailsIt) {
    Backup();
    fs::rename(Fbk(), Fbk() + ".original");
    fs::create_symlink(Fbk() + ".original", Fbk());
    TExecucaoRestore restore;
    restore.ID_Backup = planoErp;
    restore.NomeBackup = execucao->NomeBackup;
    restore.NomeBanco = "RESTORE_TMP_" + execucao->NomeArquivo.substr(0, execucao->NomeArquivo.find('.')) + ".FB";
    restore.NomeArquivo = restore.NomeBanco;
    EXPECT_FALSE(passos.RealizaRestore(&restore, {}, true));
    EXPECT_EQ(passos.UltimoErro(), "Falha no processo de restauração GBAK. Motivo: O arquivo " + Fbk() +
                                       " foi substituído na pasta de trabalho depois de gravado.");
}

// Links planted again and again at the backup's name while the zip runs:
// the zip fails, or holds the backup gbak wrote; never the service's file.
TEST_F(ProcessosBORetidosTest, LinksPlantedAtTheBackupWhileTheZipRunsNeverReachTheArchive) {
    Backup();
    bool compactado = false;
    {
        TPlantadorDeLinks plantador({Fbk()}, segredo);
        ASSERT_TRUE(plantador.AguardaPlantados(1));
        compactado = passos.CompactaArquivo(execucao.get());
    }
    if (compactado) {
        const EntradaLida lida = LeComLibzip(Zip(), copia);
        EXPECT_TRUE(lida.ConteudoIgual) << lida.Erro;
    } else {
        EXPECT_FALSE(fs::exists(Zip()));
        EXPECT_NE(passos.UltimoErro().find(" foi substituído na pasta de trabalho"), std::string::npos)
            << passos.UltimoErro();
    }
    EXPECT_EQ(LeArquivo(segredo), "conteúdo que só o serviço lê");
}

// Links planted at gbak's capture file while the backup runs never receive
// gbak's output; the backup still ends well or fails, nothing in between.
TEST_F(ProcessosBORetidosTest, LinksPlantedAtTheCaptureFileNeverReceiveTheToolsOutput) {
    const std::string captura = tmp + std::string(PrefixoSaidaGbakBackup) +
                                IdentificadorDoNome(execucao->NomeBackup) + ".tmp";
    fs::create_directories(tmp);
    {
        TPlantadorDeLinks plantador({captura}, segredo);
        ASSERT_TRUE(plantador.AguardaPlantados(1));
        passos.RealizaBackup(execucao.get());
    }
    EXPECT_EQ(LeArquivo(segredo), "conteúdo que só o serviço lê");
}

TEST_F(ProcessosBORetidosTest, AZipSwappedBeforeTheEncryptionIsNeverEncrypted) {
    for (const auto& [nome, troca] : Trocas()) {
        SCOPED_TRACE(nome);
        execucao = NovaExecucao();
        Backup();
        ASSERT_TRUE(passos.CompactaArquivo(execucao.get())) << passos.UltimoErro();
        const std::string zip = Zip();
        troca(zip, segredo);
        EXPECT_FALSE(passos.CriptografaArquivo(execucao.get()));
        EXPECT_EQ(passos.UltimoErro(), "Falha no processo de criptografia: O arquivo " + zip +
                                           " foi substituído na pasta de trabalho depois de gravado.");
        EXPECT_FALSE(fs::exists(fs::path(zip).replace_extension(".qvx")));
        EXPECT_EQ(LeArquivo(segredo), "conteúdo que só o serviço lê");
        fs::remove(copia);
    }
}

}  // namespace
}  // namespace tv::teste
