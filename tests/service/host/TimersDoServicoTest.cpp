// The service's three timers and the daily report on the timer thread,
// under a fake clock: each fires at its first interval, then at its period,
// never piling up.
#include <gtest/gtest.h>

#include "service/host/ApoioServicoPrincipal.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DateTime.h"
#include "platform/SinalParada.h"
#include "platform/Texto.h"
#include "service/host/CodigosSaida.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasFalsas.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

struct CasoTimers {
    const char* Nome;
    std::string DiaIni;
    std::chrono::milliseconds DuracaoRelatorio;
    int Ate;  // seconds after the start
    std::vector<std::pair<int, std::string>> Esperados;
};

class TimersDoServicoTest : public ServicoPrincipalTest, public ::testing::WithParamInterface<CasoTimers> {};

TEST_P(TimersDoServicoTest, FireAtTheFirstIntervalsThenAtThePeriodsWithoutPilingUp) {
    const CasoTimers& caso = GetParam();
    EscreveIni(caso.DiaIni);
    tarefas.DuracaoRelatorio = caso.DuracaoRelatorio;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    const TInstante inicio = relogio->Continuo();

    std::vector<TarefasFalsas::Registro> esperados;
    for (const auto& [segundos, nome] : caso.Esperados)
        esperados.push_back({nome, inicio + std::chrono::seconds(segundos)});
    std::sort(esperados.begin(), esperados.end());

    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    AvancaAte(*relogio, inicio + std::chrono::seconds(caso.Ate), &tarefas, esperados);

    const auto registros = tarefas.Registros(esperados.size());
    ASSERT_EQ(registros.size(), esperados.size());
    for (size_t i = 0; i < esperados.size(); ++i) {
        EXPECT_EQ(registros[i].Nome, esperados[i].Nome) << i;
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(registros[i].Momento - inicio).count(),
                  std::chrono::duration_cast<std::chrono::seconds>(esperados[i].Momento - inicio).count())
            << esperados[i].Nome << " #" << i;
    }

    servico.ServiceStop();
    relogio->AvancaSegundos(600);
    // A timer still running would fire within milliseconds of the clock's
    // move; a second of real time is ample to see it.
    EXPECT_EQ(tarefas.Registros(esperados.size() + 1, 1s).size(), esperados.size()) << "an event fired after the stop";
}

INSTANTIATE_TEST_SUITE_P(Casos, TimersDoServicoTest,
    ::testing::Values(
        // Today's report already made: 2/5/5 s, then 30/60/60 s.
        CasoTimers{"SemRelatorio",
                   "10/05/2024",
                   0ms,
                   130,
                   {{2, "status"},
                    {5, "backup"},
                    {5, "transferencia"},
                    {32, "status"},
                    {62, "status"},
                    {65, "backup"},
                    {65, "transferencia"},
                    {92, "status"},
                    {122, "status"},
                    {125, "backup"},
                    {125, "transferencia"}}},
        // The first backup event reports the plans for 90 s on the timer
        // thread: the transfer event due at 5 s and the status events due at
        // 32, 62 and 92 s fire once each when it ends; then every timer keeps
        // its period (status from its first event, the others from the end
        // of theirs), and the report is not made again that day.
        CasoTimers{"RelatorioDe90Segundos",
                   "09/05/2024",
                   90s,
                   190,
                   {{2, "status"},
                    {5, "relatorio"},
                    {95, "backup"},
                    {95, "transferencia"},
                    {95, "status"},
                    {122, "status"},
                    {152, "status"},
                    {155, "backup"},
                    {155, "transferencia"},
                    {182, "status"}}}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

}  // namespace
}  // namespace tv
