// A run whose plan is gone or paused ends at once, failed, with a text that
// says so, and is not tried again: a plan deleted while its backup runs (the
// test restore, which reads the plan anew, then fails) costs no further gbak
// run; a plan paused before its queued run starts ends that run before gbak;
// a transfer whose plan was deleted ends failed instead of staying in the
// transfer queue. The failure notice goes in each case.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "service/controller/ApoioFilas.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class PlanoExcluidoTest : public FilasComGbakFalso {
protected:
    PlanoExcluidoTest() {
        PermiteTentativas(plano, 2, 0);
        banco.Executa("UPDATE BACKUPS SET REALIZARESTORE = 1 WHERE ID = " + std::to_string(plano));
        // The server creates the test restore's database in the work folder.
        PastaCompartilhadaComServidor(trabalho.Caminho());
        Entrada(plano, Momento(2026, 6, 10), "10:00");
    }

    // Ticks of both queues every minute from 10:01 to 10:30: any attempt
    // left would run meanwhile.
    void MeiaHoraDeTicks() {
        for (int minuto = 1; minuto <= 30; ++minuto) {
            Hora(Momento(2026, 6, 10, 10, minuto, 5));
            backup->VerificaFilaBackup();
            transferencia->VerificaFilaTransferencia();
            AguardaTrabalhadores();
        }
    }
};

TEST_F(PlanoExcluidoTest, APlanDeletedDuringItsBackupCostsNoFurtherGbakRun) {
    const auto smtp = LigaAvisos();
    setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "300", 1);
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    const auto inicio = std::chrono::steady_clock::now();
    while (ExecucoesGbak() < 1 && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ExecucoesGbak(), 1);
    banco.Executa("DELETE FROM BACKUPS WHERE ID = " + std::to_string(plano));  // while gbak runs
    AguardaTrabalhadores();

    const int32_t id = Execucoes(plano).at(0)->ID;
    auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seErro) << linha->Observacao;
    EXPECT_NE(linha->Observacao.find("não existe mais (foi excluído)"), std::string::npos) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_TRUE(backup->Retrato().Tentativas.empty());
    EXPECT_EQ(smtp->Mensagens().size(), 1u) << "the failure notice";

    MeiaHoraDeTicks();
    EXPECT_EQ(ExecucoesGbak(), 1) << "no further gbak run";
    EXPECT_EQ(Execucao(id)->Status, TS::seErro);
}

TEST_F(PlanoExcluidoTest, APlanPausedBeforeItsRunStartsEndsTheRunBeforeGbak) {
    const auto smtp = LigaAvisos();
    FechaPortao();
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();  // the run waits for the gate
    ASSERT_EQ(Execucoes(plano).size(), 1u);
    banco.Executa("UPDATE BACKUPS SET ATIVO = 0 WHERE ID = " + std::to_string(plano));
    AbrePortao();
    Hora(Momento(2026, 6, 10, 10, 1, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();

    const int32_t id = Execucoes(plano).at(0)->ID;
    const auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seErro) << linha->Observacao;
    EXPECT_NE(linha->Observacao.find("está desativado"), std::string::npos) << linha->Observacao;
    EXPECT_EQ(smtp->Mensagens().size(), 1u) << "the failure notice";
    MeiaHoraDeTicks();
    EXPECT_EQ(ExecucoesGbak(), 0);
    EXPECT_EQ(Execucoes(plano).size(), 1u);
}

TEST_F(PlanoExcluidoTest, ATransferWhosePlanWasDeletedEndsFailed) {
    Arquivo("pronto.zip", std::string(4000, 'z'), false);
    CriaControladores();
    TExecucaoBackup execucao;
    execucao.ID = dados.Execucao(plano, TS::seCompactacao, TT::stNull);
    execucao.ID_Backup = plano;
    execucao.NomeArquivo = "pronto.zip";
    execucao.TamanhoArquivoEmBytes = 4000;
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
    banco.Executa("DELETE FROM BACKUPS WHERE ID = " + std::to_string(plano));
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();

    const auto linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Status, TS::seErro) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stErro);
    EXPECT_NE(linha->Observacao.find("não existe mais (foi excluído)"), std::string::npos) << linha->Observacao;
    EXPECT_TRUE(transferencia->Retrato().Tentativas.empty());
    EXPECT_TRUE(nuvem.Requisicoes("/api/upload/" + CnpjNuvem).empty());
}

}  // namespace
}  // namespace tv::teste
