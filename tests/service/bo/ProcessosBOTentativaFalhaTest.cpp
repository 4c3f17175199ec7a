// A failed attempt leaves no copy of the ERP data in the work folder: the
// .FBK a failed gbak wrote, the scratch database and the backup file of a
// failed test restore go at once; another attempt makes them again. The
// tool's capture file stays, whole, for diagnosis until the run's clean-up
// or the daily clean-up.
#include <gtest/gtest.h>

#include "service/bo/ApoioFerramentasFalsas.h"
#include "service/bo/ArquivosTrabalho.h"

namespace tv::teste {
namespace {

using ProcessosBOTentativaFalhaTest = PassosFerramentasFalsas;

// gbak writes the whole backup file and then dies, at every attempt.
TEST_F(ProcessosBOTentativaFalhaTest, AFailedGbakLeavesNoBackupFile) {
    VariavelAmbiente saida("TIDEVAULT_FALSO_GBAK_SAIDA", "backup");
    VariavelAmbiente tamanho("TIDEVAULT_FALSO_GBAK_TAMANHO", "300000");
    VariavelAmbiente sinal("TIDEVAULT_FALSO_GBAK_SINAL", "9");
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
    EXPECT_EQ(Chamadas(registroGbak).size(), 4u) << "each attempt wrote the file anew";
    const std::string captura = PrefixoSaidaGbakBackup + IdentificadorDoNome(execucao->NomeBackup) + ".tmp";
    EXPECT_EQ(ConteudoPasta(tmp), std::vector<std::string>{captura});
    EXPECT_FALSE(LeArquivo(tmp + captura).empty()) << "the last attempt's output";
}

TEST_F(ProcessosBOTentativaFalhaTest, AFailedTestRestoreLeavesNeitherTheBackupNorTheScratchDatabase) {
    const struct {
        const char* Nome;
        const char* Saida;
        const char* Codigo;
        const char* Sinal;
    } casos[] = {
        {"the restore fails after writing the scratch database", "restore", "1", nullptr},
        {"gbak cannot open the backup file", "backup_ausente", nullptr, nullptr},
        {"gbak dies after writing the scratch database", "restore", nullptr, "9"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        VariavelAmbiente saida("TIDEVAULT_FALSO_GBAK_SAIDA", caso.Saida);
        VariavelAmbiente codigo("TIDEVAULT_FALSO_GBAK_CODIGO", caso.Codigo);
        VariavelAmbiente sinal("TIDEVAULT_FALSO_GBAK_SINAL", caso.Sinal);
        auto execucao = NovaExecucao();
        const std::string id = execucao->NomeArquivo.substr(0, execucao->NomeArquivo.find('.'));
        PastaCompartilhadaComServidor(tmp);  // the server creates the scratch database there
        EscreveArquivo(tmp + execucao->NomeBackup, "backup");
        TExecucaoRestore restore;
        restore.ID_Backup = planoErp;
        restore.NomeBackup = execucao->NomeBackup;
        restore.NomeBanco = restore.NomeArquivo = "RESTORE_TMP_" + id + ".FB";
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(passos.RealizaRestore(&restore, {}, true));
        const std::string captura = PrefixoSaidaGbakRestore + id + ".tmp";
        EXPECT_EQ(ConteudoPasta(tmp), std::vector<std::string>{captura});
        EXPECT_FALSE(LeArquivo(tmp + captura).empty());
        fs::remove(tmp + captura);
    }
}

// A restore that is not the run's test restore reads a backup file the
// operator placed in the restore folder: a failure keeps it.
TEST_F(ProcessosBOTentativaFalhaTest, AFailedRestoreOfTheRestoreFolderKeepsItsBackupFile) {
    VariavelAmbiente saida("TIDEVAULT_FALSO_GBAK_SAIDA", "backup_ausente");
    const std::string pastaRestore = tmp + "Restore/";
    PastaCompartilhadaComServidor(pastaRestore);  // the server creates the restored database there
    EscreveArquivo(pastaRestore + "COPIA.FBK", "backup");
    TExecucaoRestore restore;
    restore.ID_Backup = planoErp;
    restore.NomeBackup = "COPIA.FBK";
    restore.NomeBanco = restore.NomeArquivo = "RESTAURADO.FB";
    TProcessosBO passos(&banco.Conexao());
    EXPECT_FALSE(passos.RealizaRestore(&restore, {}, false));
    EXPECT_EQ(LeArquivo(pastaRestore + "COPIA.FBK"), "backup");
}

}  // namespace
}  // namespace tv::teste
