// One run per due time of a schedule entry. A start in the minute an entry
// was due never makes again the run the previous process made for it,
// whatever became of that run (cut short by the stop, queued for transfer,
// concluded, failed), also when the start's first tick fails because the
// service database does not answer yet. And after a day-long outage of the
// service database, a plan runs once: a plan whose next regular run is due
// within the hour is not caught up as well. The backups run through the
// fake gbak, on the fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "service/controller/ApoioFilas.h"
#include "service/controller/TextosFila.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;
using TS = TStatusExecucao;

class UmaExecucaoPorHorarioTest : public FilasComGbakFalso {
protected:
    // Waits (in real time, at most 30 s) until the run's row shows pStatus.
    void AguardaStatus(int32_t pID, TStatusExecucao pStatus) {
        const auto fim = std::chrono::steady_clock::now() + 30s;
        while (Execucao(pID)->Status != pStatus && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(Execucao(pID)->Status, pStatus) << Execucao(pID)->Observacao;
    }
    void DefineStatus(int32_t pID, TStatusExecucao pStatus, TStatusTransferencia pTransferencia) {
        banco.Executa("UPDATE BACKUPS_EXECUCAO SET STATUS = " + std::to_string(static_cast<int>(pStatus)) +
                      ", STATUS_TRANSF = " + std::to_string(static_cast<int>(pTransferencia)) +
                      " WHERE ID = " + std::to_string(pID));
    }
};

TEST_F(UmaExecucaoPorHorarioTest, ARestartInTheDueMinuteNeverMakesTheEntrysRunAgain) {
    const auto smtp = LigaAvisos();
    // What the previous process left of the run it made at 10:00:05.
    const std::function<void(int32_t)> paradaNoGbak = [this](int32_t) {
        setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000", 1);
        backup->VerificaFilaBackup();
        ASSERT_NO_FATAL_FAILURE(AguardaGbak(ExecucoesGbak() + 1));
        LiberaControladores();
        unsetenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS");
    };
    const auto entregue = [this](TS pStatus, TStatusTransferencia pTransferencia) {
        return std::function<void(int32_t)>([=, this](int32_t pPlano) {
            backup->VerificaFilaBackup();
            ASSERT_NO_FATAL_FAILURE(AguardaStatus(Execucoes(pPlano).at(0)->ID, TS::seFilaTransferencia));
            AguardaTrabalhadores();
            LiberaControladores();
            if (pStatus != TS::seFilaTransferencia) DefineStatus(Execucoes(pPlano).at(0)->ID, pStatus, pTransferencia);
        });
    };
    struct Caso {
        const char* nome;
        std::function<void(int32_t)> deixa;
        bool primeiroTickFalha;
    };
    const std::vector<Caso> casos = {
        {"interrompida pela parada durante o gbak", paradaNoGbak, false},
        {"interrompida pela parada; o primeiro tick falha", paradaNoGbak, true},
        {"na fila de transferência", entregue(TS::seFilaTransferencia, TStatusTransferencia::stAdicionado), false},
        {"na fila de transferência; o primeiro tick falha",
         entregue(TS::seFilaTransferencia, TStatusTransferencia::stAdicionado), true},
        {"em transferência", entregue(TS::seTransferencia, TStatusTransferencia::stEmTransferencia), false},
        {"concluída", entregue(TS::seConcluido, TStatusTransferencia::stConcluido), false},
        {"encerrada com falha", entregue(TS::seErro, TStatusTransferencia::stErro), false},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.nome);
        // A plan and a day of its own: each case is a history of its own.
        const int d = 10 + static_cast<int>(i);
        const TDateTime dia = Momento(2026, 6, d);
        const int32_t caso = OutroPlano("/erp/caso-" + std::to_string(i) + ".fdb");
        PermiteTentativas(caso, 3, 5);  // a crash or a stop costs the run no end
        const int32_t entrada = Entrada(caso, dia, "10:00");
        CriaControladores();
        Hora(Momento(2026, 6, d, 10, 0, 5));
        ASSERT_NO_FATAL_FAILURE(c.deixa(caso));
        ASSERT_EQ(Execucoes(caso).size(), 1u);
        const size_t avisos = smtp->Mensagens().size();

        // The next start, still in the minute of 10:00.
        if (c.primeiroTickFalha) Gfix({"-shut", "full", "-force", "0"});
        Hora(Momento(2026, 6, d, 10, 0, 40));
        CriaControladores();
        Tick(Momento(2026, 6, d, 10, 0, 45));
        if (c.primeiroTickFalha) {
            Gfix({"-online"});
            ReabreConexaoDoTeste();
            Tick(Momento(2026, 6, d, 10, 1, 45));
        }
        AguardaTrabalhadores();

        const auto execucoes = Execucoes(caso);
        EXPECT_EQ(execucoes.size(), 1u) << "one run for the entry's due time";
        for (const auto& execucao : execucoes) {
            EXPECT_EQ(execucao->ID_Agendamento, entrada);
            EXPECT_EQ(execucao->Observacao.find("Foi identificado que já existe um backup"), std::string::npos)
                << execucao->Observacao;
        }
        EXPECT_EQ(smtp->Mensagens().size(), avisos) << "no failure notice";
        LiberaControladores();
        EncerraExecucoes();
    }
}

// The service database is away from 09:01 of one day to 09:50 of the next.
// Once it answers, the gap holds every plan's entry of the day before: the
// plans that run again within the hour wait for it; the one whose next run
// is a week away is caught up at once.
TEST_F(UmaExecucaoPorHorarioTest, ADayLongOutageRunsEachPlanOnce) {
    const TDateTime quarta = Momento(2026, 6, 10), quinta = Momento(2026, 6, 11);
    const int32_t dez = OutroPlano("/erp/dez.fdb"), dezEMeia = OutroPlano("/erp/dez-e-meia.fdb"),
                  semanal = OutroPlano("/erp/semanal.fdb");
    for (const TDateTime dia : {quarta, quinta}) {
        Entrada(dez, dia, "10:00");
        Entrada(dezEMeia, dia, "10:30");
    }
    Entrada(semanal, quarta, "14:00");
    CriaControladores();
    Tick(Momento(2026, 6, 10, 9, 0, 5));

    Gfix({"-shut", "full", "-force", "0"});
    for (const TDateTime t : {Momento(2026, 6, 10, 9, 1, 5), Momento(2026, 6, 10, 12, 0, 5),
                              Momento(2026, 6, 11, 9, 40, 5)})
        Tick(t);
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    for (const TDateTime t : {Momento(2026, 6, 11, 9, 50, 5), Momento(2026, 6, 11, 10, 0, 5),
                              Momento(2026, 6, 11, 10, 30, 5)})
        Tick(t);
    AguardaTrabalhadores();

    std::map<std::string, std::vector<std::string>> inicios;
    for (const auto& [nome, id] :
         std::map<std::string, int32_t>{{"dez", dez}, {"dezEMeia", dezEMeia}, {"semanal", semanal}})
        for (const auto& execucao : Execucoes(id))
            inicios[nome].push_back(FormatDateTime("dd hh:nn", execucao->Inicio));
    EXPECT_EQ(inicios, (std::map<std::string, std::vector<std::string>>{
                           {"dez", {"11 10:00"}}, {"dezEMeia", {"11 10:30"}}, {"semanal", {"11 09:50"}}}));
}

}  // namespace
}  // namespace tv::teste
