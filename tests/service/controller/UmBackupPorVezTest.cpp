// One backup at a time: two plans due in one tick give two workers, and the
// second starts only once the first has handed its run to the transfer
// queue, however many ticks overlap meanwhile (ticks from several threads
// while the first worker runs and hands over); no overlapping tick makes a
// run twice. And the service stop: a worker blocked in gbak ends within the
// bound, its run left waiting for the next start, which takes it up at once
// with its attempts as they were (also when the stop ended gbak before it
// told the worker); a stop racing a tick that is
// starting the head never returns with a worker about to start; and once the
// stop began, a controller asked for afterwards does nothing. The backups run
// through the fake gbak, which holds the backup stage open for a while.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "foundation/Funcoes.h"
#include "service/bo/ApoioProcessos.h"
#include "service/controller/ApoioFilas.h"
#include "service/controller/Filas.h"
#include "service/controller/TextosFila.h"
#include "support/CapturaLog.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;

class UmBackupPorVezTest : public FilasComGbakFalso {
protected:
    UmBackupPorVezTest() {
        planoA = OutroPlano("/erp/a.fdb", [](TPlanoBackup& p) { p.UniqueID = "plano-a"; });
        planoB = OutroPlano("/erp/b.fdb", [](TPlanoBackup& p) { p.UniqueID = "plano-b"; });
        Entrada(planoA, Momento(2026, 6, 10), "10:00");
        Entrada(planoB, Momento(2026, 6, 10), "10:00");
    }
    // The statuses the cloud log received, as "<plan>:<status>", in order.
    std::vector<std::string> LogsDaNuvem() const {
        std::vector<std::string> logs;
        for (const auto& corpo : nuvem.Logs())
            logs.push_back(corpo.at("log").value("uniqueID", "") + ":" + corpo.at("log").value("tipo", ""));
        return logs;
    }

    // The run the stop cut short: waiting in its row with the interruption,
    // its attempt not counted, and said so at Info, with no Erro line of a
    // failed gbak or backup.
    void VerificaInterrupcao(int32_t pID, CapturaLog& pLog) {
        const auto linha = Execucao(pID);
        EXPECT_EQ(linha->Status, TS::seAdicionado) << linha->Observacao;
        EXPECT_EQ(linha->Observacao, TextoBackupInterrompido);
        EXPECT_EQ(linha->Tentativa, 0);
        const auto passos = pLog.Linhas("TProcessosBO");
        const auto trabalhador = pLog.Linhas("TBackupThread");
        EXPECT_EQ(std::count(passos.begin(), passos.end(),
                             LinhaLog{"INFO", "TProcessosBO",
                                      "Processo de backup GBAK interrompido pela parada do serviço."}),
                  1)
            << pLog.Texto();
        EXPECT_EQ(std::count(trabalhador.begin(), trabalhador.end(),
                             LinhaLog{"INFO", "TBackupThread",
                                      IdsBackup(planoA, linha->ID_Agendamento) + ". " + TextoBackupInterrompido}),
                  1)
            << pLog.Texto();
        for (const auto* linhas : {&passos, &trabalhador})
            for (const auto& l : *linhas) EXPECT_NE(l.Nivel, "ERRO") << l.Texto;
    }
    // The next start (a controller made anew, with its recovery) takes the
    // run up at once: waiting again, due now, its attempts as they were, and
    // started by the first tick.
    void VerificaRetomada(int32_t pID) {
        CriaControladores();
        auto linha = Execucao(pID);
        EXPECT_EQ(linha->Status, TS::seAdicionado);
        EXPECT_EQ(linha->Observacao, "Aguardando backup...");
        EXPECT_EQ(linha->Tentativa, 0);
        EXPECT_EQ(linha->HoraTentativa, "10:00");
        backup->VerificaFilaBackup();
        const auto inicio = std::chrono::steady_clock::now();
        while ((linha = Execucao(pID))->Status != TS::seBackup &&
               std::chrono::steady_clock::now() - inicio < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(linha->Status, TS::seBackup) << linha->Observacao;
        EXPECT_EQ(linha->Tentativa, 0);
    }

    int32_t planoA = 0, planoB = 0;
};

TEST_F(UmBackupPorVezTest, TheSecondStartsOnlyAfterTheFirstIsHandedOver) {
    setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "400", 1);
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));

    // Ticks overlap from three threads until the second backup has started;
    // at every look, at most the head of the workers has been started.
    std::atomic<bool> fim{false};
    std::atomic<int> violacoes{0};
    const auto tica = [&] {
        while (!fim) {
            backup->VerificaFilaBackup();
            const TRetratoFila retrato = backup->Retrato();
            for (size_t i = 1; i < retrato.Trabalhadores.size(); ++i)
                if (retrato.Trabalhadores[i].Iniciado) ++violacoes;
            std::this_thread::yield();
        }
    };
    std::vector<std::thread> ticks;
    for (int i = 0; i < 3; ++i) ticks.emplace_back(tica);
    const auto inicio = std::chrono::steady_clock::now();
    while (!fim && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(60)) {
        const auto execucoesB = Execucoes(planoB);
        fim = !execucoesB.empty() && execucoesB[0]->Status != TS::seAdicionado;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fim = true;
    for (auto& t : ticks) t.join();
    AguardaTrabalhadores();

    EXPECT_EQ(violacoes, 0);
    ASSERT_EQ(Execucoes(planoA).size(), 1u) << "overlapping ticks made a run twice";
    ASSERT_EQ(Execucoes(planoB).size(), 1u);
    EXPECT_EQ(Execucoes(planoA)[0]->Status, TS::seFilaTransferencia);
    EXPECT_EQ(Execucoes(planoB)[0]->Status, TS::seFilaTransferencia);

    // The cloud log shows the order: the whole of A's backup stage, its
    // hand-over, and only then B's backup.
    const auto logs = LogsDaNuvem();
    const auto posicao = [&](const std::string& pLog) {
        return std::find(logs.begin(), logs.end(), pLog) - logs.begin();
    };
    const std::string backupA = "plano-a:" + RetornaCodigoStatusExecucao(TS::seBackup);
    const std::string entregaA = "plano-a:" + RetornaCodigoStatusExecucao(TS::seFilaTransferencia);
    const std::string backupB = "plano-b:" + RetornaCodigoStatusExecucao(TS::seBackup);
    ASSERT_LT(posicao(entregaA), static_cast<long>(logs.size()));
    ASSERT_LT(posicao(backupB), static_cast<long>(logs.size()));
    EXPECT_LT(posicao(backupA), posicao(entregaA));
    EXPECT_LT(posicao(entregaA), posicao(backupB));
}

// The service's own queues, as the host stops them.
TEST_F(UmBackupPorVezTest, TheStopEndsGbakAndLeavesTheRunForTheNextStart) {
    setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000", 1);
    const auto smtp = LigaAvisos();
    EXPECT_EQ(TBackupController::InstanciaCriada(), nullptr);

    TBackupController& fila = TBackupController::get();
    TTransfController::get();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    fila.VerificaFilaBackup();
    const auto inicio = std::chrono::steady_clock::now();
    while (Execucoes(planoA).at(0)->Status != TS::seBackup &&
           std::chrono::steady_clock::now() - inicio < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CapturaLog log;

    EXPECT_TRUE(ParaFilas(std::chrono::seconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
    VerificaInterrupcao(Execucoes(planoA).at(0)->ID, log);
    EXPECT_TRUE(smtp->Mensagens().empty()) << "a stop is no failure";

    fila.VerificaFilaBackup();  // a stopped queue ignores ticks
    EXPECT_EQ(Execucoes(planoB).at(0)->Status, TS::seAdicionado);
    EXPECT_EQ(fila.Retrato().Trabalhadores.size(), 1u);

    VerificaRetomada(Execucoes(planoA).at(0)->ID);
}

// The host's stop ends the running tools first and tells the workers after:
// a worker that sees gbak ended before its own stop came was still cut
// short by the stop, not failed.
TEST_F(UmBackupPorVezTest, GbakEndedByTheServiceStopBeforeTheWorkersStopCostsNoAttempt) {
    setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000", 1);
    PermiteTentativas(planoA, 2, 0);
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    ASSERT_NO_FATAL_FAILURE(AguardaGbak(1));
    ASSERT_EQ(ExecucoesGbak(), 1) << "gbak runs";
    const int32_t id = Execucoes(planoA).at(0)->ID;
    CapturaLog log;

    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    // The worker ends on its own: nothing told it to stop.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!backup->Retrato().Trabalhadores.empty() && backup->Retrato().Trabalhadores.front().ID_Execucao == id &&
           std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LT(std::chrono::steady_clock::now(), fim) << "the worker ended";
    LiberaControladores();

    VerificaInterrupcao(id, log);
    VerificaRetomada(id);
}

// A stop that comes while a tick is starting the head (the tick already
// past its own look at the stop): once the stop returned saying every
// worker ended, none runs, and none starts later. Repeated, with the stop at
// varying moments of the tick.
TEST_F(UmBackupPorVezTest, AStopRacingAStartingHeadLeavesNoWorkerBehind) {
    setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "5000", 1);
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    // How long a tick that starts a head takes here.
    CriaControladores();
    const auto inicioTick = std::chrono::steady_clock::now();
    backup->VerificaFilaBackup();
    const auto duracaoTick = std::chrono::steady_clock::now() - inicioTick;
    ASSERT_TRUE(backup->Retrato().Trabalhadores.at(0).Iniciado);
    LiberaControladores();

    constexpr int Repeticoes = 20;
    int iniciados = 0;
    for (int i = 0; i < Repeticoes; ++i) {
        SCOPED_TRACE(i);
        EncerraExecucoes();
        CriaControladores();
        std::atomic<bool> comecou{false};
        std::thread tick([&] {
            comecou = true;
            backup->VerificaFilaBackup();
        });
        while (!comecou) std::this_thread::yield();
        std::this_thread::sleep_for(duracaoTick * (i + 1) / Repeticoes);
        const bool parou = backup->Para(std::chrono::seconds(60));
        const bool nenhumVivo = backup->AguardaTrabalhadores(std::chrono::milliseconds(0));
        tick.join();
        EXPECT_TRUE(parou);
        EXPECT_TRUE(nenhumVivo) << "a worker ran after the stop returned";
        EXPECT_TRUE(backup->AguardaTrabalhadores(std::chrono::milliseconds(0)))
            << "a worker started after the stop returned";
        const TRetratoFila retrato = backup->Retrato();
        if (!retrato.Trabalhadores.empty() && retrato.Trabalhadores[0].Iniciado) ++iniciados;
        LiberaControladores();
    }
    RecordProperty("HeadsStartedBeforeTheStop", iniciados);
}

// The stop before the first tick thread asked for a controller: the
// controller that thread gets runs no recovery, makes no run and starts no
// worker; the row a previous process left stays for the next start.
TEST_F(UmBackupPorVezTest, NoWorkingControllerIsMadeOnceTheStopBegan) {
    ASSERT_EQ(TBackupController::InstanciaCriada(), nullptr) << "the process's controllers were made already";
    ASSERT_EQ(TTransfController::InstanciaCriada(), nullptr);
    PermiteTentativas(planoA, 3, 1);
    const int32_t deixada = dados.Execucao(planoA, TS::seCompactacao, TStatusTransferencia::stNull);
    Arquivo("deixado.qvx", "arquivo pronto", false);
    const int32_t transferencia = dados.Execucao(planoA, TS::seFilaTransferencia, TStatusTransferencia::stAdicionado,
                                                 [](TExecucaoBackup& e) { e.NomeArquivo = "deixado.qvx"; });
    EXPECT_TRUE(ParaFilas(std::chrono::seconds(1))) << "nothing made, nothing to stop";

    Hora(Momento(2026, 6, 10, 10, 0, 5));
    TBackupController::get().VerificaFilaBackup();  // tick threads of the first seconds
    TTransfController::get().VerificaFilaTransferencia();
    TBackupController::get().AtualizaStatusBackupEmTodosBancosDeOrigem();

    const auto linha = Execucao(deixada);
    EXPECT_EQ(linha->Status, TS::seCompactacao) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0) << "no recovery ran";
    EXPECT_EQ(Execucao(transferencia)->Status, TS::seFilaTransferencia);
    EXPECT_EQ(Execucao(transferencia)->Tentativa, 0) << "no recovery ran";
    EXPECT_EQ(Execucoes(planoB).size(), 0u) << "no run made";
    const TRetratoFila retrato = TBackupController::get().Retrato();
    EXPECT_TRUE(retrato.Trabalhadores.empty());
    EXPECT_TRUE(retrato.Tentativas.empty());
    EXPECT_TRUE(TTransfController::get().Retrato().Tentativas.empty());
    EXPECT_TRUE(ParaFilas(std::chrono::seconds(1)));
}

}  // namespace
}  // namespace tv::teste
