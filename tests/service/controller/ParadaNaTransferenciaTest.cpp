// The service stop in the transfer phase costs nothing. A plan allows one
// retry after a 30-minute pause; its run is stopped while it waits in the
// transfer queue, and again while its archive is being sent (whole, or in
// parts: the second part held at the cloud until the stop). Each time its
// row waits with its attempts as they were, the stop said at Info and never
// as a failure, no notice sent; each next start takes it up at once (no
// retry pause); the last one goes on sending where the cloud allows (the
// part the cloud holds is not sent again) and registers the archive once.
// Stopped once the archive was sent, during its registration, the next
// start sends nothing again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "service/controller/ApoioTransferencia.h"
#include "service/controller/TextosFila.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

// The transfer side, whose lines a stop leaves without an Erro.
const std::vector<std::string> LadoDaTransferencia = {"TTransfThread", "TTransferenciaBO", "TTransfController"};

class ParadaNaTransferenciaTest : public Transferencia, public ::testing::WithParamInterface<bool> {
protected:
    ParadaNaTransferenciaTest() { EnviaEmPartes(GetParam()); }

    // Waits (in real time, at most 30 s) until pEnvios sendings of the
    // archive reached the cloud.
    void AguardaEnvios(size_t pEnvios) const {
        nuvem.AguardaRequisicoes(RotaDosEnvios(), pEnvios, std::chrono::seconds(30));
        ASSERT_EQ(Envios(), pEnvios);
    }
    // The names of the archive's sendings, from the pDesde-th on.
    std::vector<std::string> Enviados(size_t pDesde) const {
        std::vector<std::string> nomes;
        for (const auto& r : nuvem.Requisicoes(RotaDosEnvios())) nomes.push_back(r.NomeArquivo);
        return {nomes.begin() + static_cast<std::ptrdiff_t>(std::min(pDesde, nomes.size())), nomes.end()};
    }
};

TEST_P(ParadaNaTransferenciaTest, AStopWhileQueuedAndAnotherWhileSendingCostNothing) {
    const auto smtp = LigaAvisos();
    PermiteTentativas(plano, 1, 30);
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CriaControladores();
    const TExecucaoBackup execucao = ExecucaoDoArquivo();
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
    const int32_t id = execucao.ID;

    // Stopped while it waits in the transfer queue.
    LiberaControladores();
    auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seFilaTransferencia) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0);

    // The next start takes it up at once; its sending is held at the cloud
    // until the stop comes.
    FalhaInjetada retida = Responde(503);
    retida.Atraso = std::chrono::seconds(60);
    nuvem.InjetaFalha(vEmPartes ? "/api/upload/partial" : "/api/upload", Apos(retida, vEmPartes ? 1 : 0));
    Hora(Momento(2026, 6, 10, 10, 2, 5));
    CriaControladores();
    linha = Execucao(id);
    EXPECT_EQ(linha->Observacao, "Aguardando transferência...");
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(linha->HoraTentativa, "10:02") << "no retry pause";
    transferencia->VerificaFilaTransferencia();
    ASSERT_NO_FATAL_FAILURE(AguardaEnvios(vEmPartes ? 2 : 1));
    {
        CapturaLog log;
        LiberaControladores();
        nuvem.EncerraAtrasos();
        nuvem.LimpaFalhas();
        ConfereInterrupcao(log, LadoDaTransferencia);
    }
    linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seFilaTransferencia) << linha->Observacao;
    EXPECT_EQ(linha->Status_Transf, TT::stAdicionado);
    EXPECT_EQ(linha->Observacao, TextoTransferenciaInterrompida);
    EXPECT_EQ(linha->Tentativa, 0);
    if (vEmPartes) {
        EXPECT_EQ(linha->Upload_Parcial_Part, 2) << "the part being sent";
    }
    EXPECT_TRUE(smtp->Mensagens().empty()) << "a stop is no failure";

    // The next start takes it up at once again, and it concludes in its
    // first attempt, sending only what the cloud does not hold.
    const size_t enviados = Envios();
    Hora(Momento(2026, 6, 10, 10, 4, 5));
    CapturaLog log;
    CriaControladores();
    linha = Execucao(id);
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(linha->HoraTentativa, "10:04") << "no retry pause";
    const auto controlador = log.Linhas("TTransfController");
    EXPECT_EQ(std::count(controlador.begin(), controlador.end(),
                         LinhaLog{"INFO", "TTransfController",
                                  IdsTransferencia(plano, 9, 1) +
                                      ". Transferência interrompida pela parada do serviço retomada, sem contar "
                                      "nova tentativa. Tentativa: 0"}),
              1)
        << log.Texto();
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0);
    const std::vector<std::string> reenviados =
        vEmPartes ? std::vector<std::string>{"novo.002", "novo.003", "novo.004"} : std::vector<std::string>{"novo.qvx"};
    EXPECT_EQ(Enviados(enviados), reenviados);
    EXPECT_EQ(nuvem.Requisicoes("/api/registrarBackup").size(), 1u);
    EXPECT_EQ(RegistrosNaNuvem("novo.qvx"), 1u);
}

// Stopped once the archive was sent whole, while the cloud failed its
// registration: the next start looks first at what the cloud holds, sends
// nothing again and registers the archive once.
TEST_P(ParadaNaTransferenciaTest, AStopDuringTheRegistrationSendsNothingAgain) {
    PermiteTentativas(plano, 1, 30);
    FalhaInjetada falha = Vezes(Responde(500), -1);
    falha.Atraso = std::chrono::seconds(60);
    nuvem.InjetaFalha("/api/registrarBackup", falha);
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CriaControladores();
    const TExecucaoBackup execucao = ExecucaoDoArquivo();
    ASSERT_TRUE(transferencia->AdicionaBackupFilaTransferencia(execucao));
    transferencia->VerificaFilaTransferencia();
    nuvem.AguardaRequisicoes("/api/registrarBackup", 1, std::chrono::seconds(30));
    ASSERT_EQ(Envios(), EnviosDeUmaVez());
    {
        // The registration held at the cloud: the stop comes, then the
        // cloud answers it (and the tries after it) with 500.
        CapturaLog log;
        transferencia->SolicitaParada();
        nuvem.EncerraAtrasos();
        LiberaControladores();
        nuvem.LimpaFalhas();
        ConfereInterrupcao(log, LadoDaTransferencia);
    }
    auto linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Observacao, TextoTransferenciaInterrompida);
    EXPECT_EQ(linha->Tentativa, 0);

    Hora(Momento(2026, 6, 10, 10, 2, 5));
    CriaControladores();
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    linha = Execucao(execucao.ID);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(Envios(), EnviosDeUmaVez()) << "the archive the cloud holds is not sent again";
    EXPECT_EQ(RegistrosNaNuvem("novo.qvx"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transferencia, ParadaNaTransferenciaTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& pInfo) {
                             return std::string(pInfo.param ? "EmPartes" : "Inteiro");
                         });

}  // namespace
}  // namespace tv::teste
