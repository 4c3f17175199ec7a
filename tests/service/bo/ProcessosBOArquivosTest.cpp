// The archive steps' attempts and failures: the zip tried four times, an
// abort or the stop ending it at once, the encryption and the restore side
// failing with their texts and rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/ArquivosDeTeste.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

namespace fs = std::filesystem;

class ProcessosBOArquivosTest : public PassosBackup {
protected:
    ProcessosBOArquivosTest() : execucao(NovaExecucao()) {
        fs::create_directories(tmp);
        // The name up to its first dot, taken once here. It goes on naming both archives (id +
        // ".zip", id + ".qvx") after a test gives NomeArquivo another extension.
        id = execucao->NomeArquivo.substr(0, execucao->NomeArquivo.find('.'));
        std::ofstream(tmp + execucao->NomeBackup) << std::string(100000, 'B');
    }
    // Counts the ERRO lines of TProcessosBO that start with pInicio. An empty pInicio matches
    // every such line, which is how a test asks for no error at all.
    int ErrosNoLog(CapturaLog& pLog, const std::string& pInicio) {
        int erros = 0;
        for (const auto& linha : pLog.Linhas("TProcessosBO")) erros += linha.Nivel == "ERRO" && linha.Texto.starts_with(pInicio);
        return erros;
    }
    // The Acao of each activity row, in the order Atividades() gives them, to compare a step's
    // whole trail at once.
    std::vector<std::string> Acoes() {
        std::vector<std::string> acoes;
        for (const auto& a : Atividades()) acoes.push_back(a.Acao);
        return acoes;
    }

    std::unique_ptr<TExecucaoBackup> execucao;
    std::string id;
};

TEST_F(ProcessosBOArquivosTest, ZipIsTriedFourTimesAndAnAbortOrTheStopEndsItAtOnce) {
    const struct {
        const char* Nome;
        bool PastaNoDestino;  // the archive's name is taken by a folder with files in it
        bool Aborta;          // the caller's progress asks to stop
        bool Para;            // the stop came
        // Erro lines expected in the log, one for each failed attempt. 0 marks the case that
        // counts as no failure, and also picks which rows and lines are checked below.
        int Tentativas;
        std::string Erro;
    } casos[] = {
        {"target cannot be written", true, false, false, 4, "Falha no processo de compactação: "},
        {"the caller aborts", false, true, false, 1, "Falha no processo de compactação: "},
        // Cut short by the stop, the zip has not failed: no Erro line, no
        // error row.
        {"the stop", false, false, true, 0, "Processo de compactação interrompido pela parada do serviço."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The first case leaves a folder with a file in it under this name, so the removal has to
        // be recursive for the next case to start clean.
        fs::remove_all(tmp + id + ".zip");
        if (caso.PastaNoDestino) {
            fs::create_directories(tmp + id + ".zip");
            // An empty folder could simply be removed to make room for the archive; one with a
            // file in it cannot, so each attempt meets the same obstacle.
            std::ofstream(tmp + id + ".zip/dentro") << "x";
        }
        TProcessosBO passos(&banco.Conexao());
        TSinalParada parada;
        if (caso.Para) parada.Para();
        passos.DefineCancelamento(&parada);
        CapturaLog log;
        // Rows pile up from case to case, so each case counts from here.
        const auto antes = Atividades().size();
        EXPECT_FALSE(passos.CompactaArquivo(execucao.get(), [&](const std::string&, uint8_t, bool& pAbortar) {
            // Set on every call of the progress. Unlike the stop, this abort is a failure, with
            // its Erro line and error row, but it is not tried again.
            if (caso.Aborta) pAbortar = true;
        }));
        EXPECT_TRUE(passos.UltimoErro().starts_with(caso.Erro)) << passos.UltimoErro();
        EXPECT_EQ(ErrosNoLog(log, "Falha no processo de compactação: "), caso.Tentativas);
        const auto atividades = Atividades();
        // The start row, plus a single error row once the step gives up: four failed attempts
        // still leave 2 rows, not 5.
        ASSERT_EQ(atividades.size(), antes + (caso.Tentativas ? 2 : 1));
        EXPECT_EQ(atividades[antes].Texto, "Inicializado compactação de backup");
        if (caso.Tentativas) {
            EXPECT_EQ(atividades[antes + 1].Acao, "Erro");
            EXPECT_EQ(atividades[antes + 1].Texto, passos.UltimoErro());
        } else {
            const auto linhas = log.Linhas("TProcessosBO");
            EXPECT_EQ(std::count(linhas.begin(), linhas.end(), LinhaLog{"INFO", "TProcessosBO", caso.Erro}), 1);
        }
        EXPECT_TRUE(fs::exists(tmp + execucao->NomeBackup)) << "the backup stays for another attempt";
        // Asks for a regular file, not for mere existence, because in the first case the folder
        // still stands at this name.
        EXPECT_FALSE(fs::is_regular_file(tmp + id + ".zip"));
    }
}

// With no source there is nothing to retry. The step has already written its start row when it
// finds the backup missing, so that row stands alone.
TEST_F(ProcessosBOArquivosTest, ZipWithoutItsBackupEndsAtOnceWithoutAnErrorRow) {
    fs::remove(tmp + execucao->NomeBackup);
    TProcessosBO passos(&banco.Conexao());
    EXPECT_FALSE(passos.CompactaArquivo(execucao.get()));
    EXPECT_EQ(passos.UltimoErro(), "Arquivo de backup não localizado para compactação: " + tmp + execucao->NomeBackup);
    EXPECT_EQ(Acoes(), std::vector<std::string>{"Início"});
}

TEST_F(ProcessosBOArquivosTest, EncryptionFailuresKeepTheZipAndLeaveAnErrorRow) {
    TProcessosBO passos(&banco.Conexao());
    ASSERT_TRUE(passos.CompactaArquivo(execucao.get())) << passos.UltimoErro();
    const std::string zip = tmp + id + ".zip";
    execucao->NomeArquivo = id + ".qvx";

    // Emptied after passos was built and the zip made: the encryption still notices, so the key is
    // read when the step runs.
    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::ChaveArquivoBackup.Nome, "");
    EXPECT_FALSE(passos.CriptografaArquivo(execucao.get()));
    EXPECT_TRUE(passos.UltimoErro().starts_with(
        "Falha no processo de criptografia: Chave dos arquivos de backup não definida."))
        << passos.UltimoErro();
    EXPECT_TRUE(fs::exists(zip));
    EXPECT_FALSE(fs::exists(tmp + id + ".qvx"));
    // The password is filled in only by an encryption that succeeds, so a failed one must leave it
    // empty.
    EXPECT_TRUE(execucao->Senha_Criptografia.empty());
    const auto atividades = Atividades();
    ASSERT_FALSE(atividades.empty());
    EXPECT_EQ(atividades.back().Acao, "Erro");
    EXPECT_EQ(atividades.back().Texto, passos.UltimoErro());

    // With a key in place again, the zip removed below is the only thing left to make the step
    // fail.
    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::ChaveArquivoBackup.Nome,
                                            "000102030405060708090A0B0C0D0E0F");
    fs::remove(zip);
    EXPECT_FALSE(passos.CriptografaArquivo(execucao.get()));
    EXPECT_TRUE(passos.UltimoErro().starts_with("Falha no processo de criptografia: ")) << passos.UltimoErro();
}

// The stop during an encryption ends it within a buffer, and it has not
// failed: said at Info, no Erro line, no error row; the zip stays, no
// archive is left.
TEST_F(ProcessosBOArquivosTest, TheStopEndsAnEncryptionInProgressWithoutAFailure) {
    // Random bytes hardly compress, so the zip stays near 3 MiB and takes many buffers to encrypt.
    // The fixture's repeated bytes would shrink to almost nothing, leaving no middle in which to
    // stop.
    EscreveAleatorio(tmp + execucao->NomeBackup, 3 * 1024 * 1024);
    TProcessosBO passos(&banco.Conexao());
    TSinalParada parada;
    passos.DefineCancelamento(&parada);
    ASSERT_TRUE(passos.CompactaArquivo(execucao.get())) << passos.UltimoErro();
    const std::string zip = tmp + id + ".zip";
    execucao->NomeArquivo = id + ".qvx";
    CapturaLog log;
    const auto antes = Atividades().size();

    EXPECT_FALSE(passos.CriptografaArquivo(execucao.get(), [&](int64_t pValor, int64_t) {
        // Waits until some bytes have been processed, so the stop falls inside the encryption and
        // not before it.
        if (pValor > 0) parada.Para();
    }));
    const std::string texto = "Processo de criptografia interrompido pela parada do serviço.";
    EXPECT_EQ(passos.UltimoErro(), texto);
    // The step returns false for a stop as for a failure; this is what tells the caller which it
    // was.
    EXPECT_TRUE(passos.Interrompido());
    const auto linhas = log.Linhas("TProcessosBO");
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), LinhaLog{"INFO", "TProcessosBO", texto}), 1) << log.Texto();
    EXPECT_EQ(ErrosNoLog(log, ""), 0) << log.Texto();
    const auto atividades = Atividades();
    ASSERT_EQ(atividades.size(), antes + 1);
    EXPECT_EQ(atividades.back().Texto, "Iniciado processo de criptografia do backup.");
    EXPECT_TRUE(fs::exists(zip));
    EXPECT_FALSE(fs::exists(tmp + id + ".qvx"));
    EXPECT_TRUE(execucao->Senha_Criptografia.empty());
}

TEST_F(ProcessosBOArquivosTest, TheRestoreSideRefusesOtherFilesAndMissingArchives) {
    TProcessosBO passos(&banco.Conexao());
    const std::string restauracao = tmp + "Restore/";
    TExecucaoRestore restore;
    restore.ID_Backup = planoErp;

    // Each step takes one extension, so the two names are swapped here. The check comes before the
    // start row, hence no activity after both refusals.
    restore.NomeArquivo = id + ".zip";
    EXPECT_FALSE(passos.DescriptografaArquivo(&restore));
    EXPECT_EQ(passos.UltimoErro(), "Arquivo com extensão diferente da esperada: " + id + ".zip. Extensão esperada: (.qvx)");
    restore.NomeArquivo = id + ".qvx";
    EXPECT_FALSE(passos.DescompactaArquivo(&restore));
    EXPECT_EQ(passos.UltimoErro(), "Arquivo com extensão diferente da esperada: " + id + ".qvx. Extensão esperada: (.zip)");
    EXPECT_TRUE(Atividades().empty());

    restore.NomeArquivo = id + ".ZIP";  // the extension in any case
    EXPECT_FALSE(passos.DescompactaArquivo(&restore));
    EXPECT_EQ(passos.UltimoErro(), "Arquivo zip de backup não localizado para descompactação: " + restauracao + id + ".ZIP");
    // A missing archive on this side leaves an error row, unlike a missing backup in
    // CompactaArquivo, which leaves only the start row.
    EXPECT_EQ(Acoes(), (std::vector<std::string>{"Início", "Erro"}));

    restore.NomeArquivo = id + ".qvx";
    // These are 26 bytes in UTF-8, while an encrypted archive is a whole number of 16-byte blocks,
    // so this cannot be one.
    std::ofstream(restauracao + restore.NomeArquivo) << "não é um arquivo cifrado";
    EXPECT_FALSE(passos.DescriptografaArquivo(&restore));
    EXPECT_TRUE(passos.UltimoErro().starts_with("Falha no processo de descriptografia: ")) << passos.UltimoErro();
    // A failed decryption must leave no zip behind that the next step could take for a good one.
    EXPECT_FALSE(fs::exists(restauracao + id + ".zip"));
}

}  // namespace
}  // namespace tv::teste
