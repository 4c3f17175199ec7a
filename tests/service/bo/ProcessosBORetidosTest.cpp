// The backup gbak wrote and the zip, handed from step to step in a work
// folder that the server's group may write: swapped at their names between
// the steps, or while a step runs, for a link to a file of the service
// elsewhere or for another file, they fail the step with a text that says
// so; what the archive holds is only ever the backup gbak wrote. Through
// the remote protocol, where gbak runs as the service's user, a link at the
// backup's name never receives the backup; the test restore, which the
// server makes with its own rights, never reads a file of the service
// through a link there. With the real gbak and the local Firebird server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/LeituraZip.h"
#include "service/bo/ProcessosBO.h"
#include "support/CapturaLog.h"
#include "support/ContaAberturas.h"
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

    // The plan's ERP database named as one on another host is
    // ("inet://localhost/<path>": the local server, by a name the service
    // does not take for it), and a run of it: gbak backs it up through the
    // remote protocol, here, as the service's user. The work folder is made
    // as installed (the server's group, 2770).
    void ProtocoloRemoto() {
        PastaCompartilhadaComServidor(tmp);
        banco.Executa("UPDATE BACKUPS SET ORIGEM = '" + OrigemRemota() + "' WHERE ID = " + std::to_string(planoErp));
        execucao = NovaExecucao();
    }
    std::string OrigemRemota() const { return "inet://localhost/" + erp.Caminho(); }
    // Whether the service's file outside the work folder is as it was (a
    // plain comparison: a backup written into it would fill the message).
    bool SegredoIntacto() const { return LeArquivo(segredo) == "conteúdo que só o serviço lê"; }
    // pRestore made the run's test restore.
    void TesteRestauracao(TExecucaoRestore& pRestore) const {
        pRestore.ID_Backup = planoErp;
        pRestore.NomeBackup = execucao->NomeBackup;
        pRestore.NomeBanco = pRestore.NomeArquivo =
            "RESTORE_TMP_" + IdentificadorDoNome(execucao->NomeBackup) + ".FB";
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

// Through the remote protocol gbak runs here, as the service's user: it
// writes the backup to its output, into the file the step makes at the name
// (never following what stands there) and hands it; gbak never opens the
// name. A link to a file of the service left at the name goes before the
// step. A link renamed over the name as gbak starts (the moment the step
// makes gbak's capture file) never receives the backup: the attempt fails,
// as the name no longer names the file gbak wrote, and the next one makes
// the backup. Links renamed over the name again and again all through the
// step never receive it either; there every attempt fails with a clear text
// (the name was taken again between the removal of what stood there and
// the creation of the file, or after it), and so does the step. A backup
// made so goes through the test restore (the server's) back to the ERP's
// rows, and the zip holds it.
TEST_F(ProcessosBORetidosTest, ABackupThroughTheRemoteProtocolNeverGoesThroughALinkAtItsName) {
    ProtocoloRemoto();
    enum class Plantio { Antes, AoIniciarGbak, PorTodoOPasso };
    const struct {
        const char* Nome;
        Plantio Quando;
    } casos[] = {
        {"a link left at the name", Plantio::Antes},
        {"a link renamed over the name as gbak starts", Plantio::AoIniciarGbak},
        {"links renamed over the name all through the step", Plantio::PorTodoOPasso},
    };
    int segundo = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        relogio->Define(EncodeDateTime(2026, 6, 10, 10, 0, ++segundo, 0));
        execucao = NovaExecucao();
        const std::string captura =
            tmp + std::string(PrefixoSaidaGbakBackup) + IdentificadorDoNome(execucao->NomeBackup) + ".tmp";
        CapturaLog log;
        bool copiado = false;
        {
            std::optional<TPlantadorDeLinks> plantador;
            std::optional<TPlantaAoCriar> planta;
            switch (caso.Quando) {
                case Plantio::Antes:
                    fs::create_symlink(segredo, Fbk());
                    break;
                case Plantio::AoIniciarGbak:
                    planta.emplace(captura, Fbk(), segredo);
                    break;
                case Plantio::PorTodoOPasso:
                    plantador.emplace(std::vector<std::string>{Fbk()}, segredo);
                    ASSERT_TRUE(plantador->AguardaPlantados(1));
                    break;
            }
            copiado = passos.RealizaBackup(execucao.get());
            if (planta) {
                EXPECT_TRUE(planta->Plantado());
            }
        }
        EXPECT_TRUE(SegredoIntacto()) << "the service's file was written through the link";
        if (!copiado) {
            EXPECT_EQ(caso.Quando, Plantio::PorTodoOPasso) << passos.UltimoErro();
            const std::string falha = "Falha no processo de backup GBAK. Tentativa: 4. Motivo: ";
            const bool substituido = passos.UltimoErro() ==
                                     falha + "O arquivo " + Fbk() + " foi substituído na pasta de trabalho depois de gravado.";
            const bool tomado = passos.UltimoErro().starts_with(
                falha + "Não foi possível criar o arquivo de backup (.FBK) " + Fbk() + ": ");
            EXPECT_TRUE(substituido || tomado) << passos.UltimoErro();
            EXPECT_EQ(Atividades().back().Acao, "Erro");
            fs::remove(Fbk());
            continue;
        }
        bool pelaSaida = false, substituido = false;
        std::string comandos;
        for (const auto& linha : log.Linhas("TProcessosBO")) {
            substituido = substituido || linha.Texto == "Falha no processo de backup GBAK. Tentativa: 1. Motivo: O arquivo " +
                                                            Fbk() + " foi substituído na pasta de trabalho depois de gravado.";
            if (!linha.Texto.starts_with("Comando GBAK (Backup): ")) continue;
            comandos += linha.Texto + "\n";
            pelaSaida = pelaSaida || linha.Texto.ends_with(" -b -v \"" + OrigemRemota() + "\" \"stdout\"");
        }
        EXPECT_TRUE(pelaSaida) << "gbak wrote the backup to its output, through the remote protocol:\n" << comandos;
        EXPECT_EQ(substituido, caso.Quando == Plantio::AoIniciarGbak) << "the first attempt's file lost its name";
        fs::copy_file(Fbk(), copia, fs::copy_options::overwrite_existing);
        TExecucaoRestore restore;
        TesteRestauracao(restore);
        ASSERT_TRUE(passos.RealizaRestore(&restore, {}, true)) << passos.UltimoErro();
        EXPECT_EQ(ContaLinhasErp(tmp + restore.NomeBanco), std::make_pair(LinhasClientes, LinhasMovimentos));
        passos.LimpaArquivosExecucaoRestorePastaTMP(&restore, true);
        ASSERT_TRUE(passos.CompactaArquivo(execucao.get())) << passos.UltimoErro();
        const EntradaLida lida = LeComLibzip(Zip(), copia);
        EXPECT_TRUE(lida.ConteudoIgual) << lida.Erro;
    }
    EXPECT_TRUE(SegredoIntacto()) << "the service's file was written through the link";
}

// The test restore is made by the server, which opens the backup by its
// name with its own rights, also for a backup this process wrote through
// the remote protocol: a link to a file of the service renamed over the name
// as gbak starts (the moment the step makes gbak's capture file) is never
// read, and the step fails.
TEST_F(ProcessosBORetidosTest, ATestRestoreNeverReadsAFileOfTheServiceThroughALinkAtTheBackupsName) {
    ProtocoloRemoto();
    Backup();
    TExecucaoRestore restore;
    TesteRestauracao(restore);
    const std::string captura =
        tmp + std::string(PrefixoSaidaGbakRestore) + IdentificadorDoNome(restore.NomeBanco) + ".tmp";
    ContaAberturas aberturas(segredo);
    std::string saida;
    bool restaurado = false;
    {
        TPlantaAoCriar planta(captura, Fbk(), segredo);
        restaurado = passos.RealizaRestore(&restore, [&](const std::string& pTexto) { saida += pTexto; }, true);
        EXPECT_TRUE(planta.Plantado());
    }
    EXPECT_EQ(aberturas.Aberturas(), 0) << "gbak opened the file the link names:\n" << saida;
    EXPECT_FALSE(restaurado) << "the name no longer names the backup";
    EXPECT_FALSE(fs::exists(tmp + restore.NomeBanco));
    EXPECT_TRUE(SegredoIntacto()) << "the service's file was written through the link";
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
