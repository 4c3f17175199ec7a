// A start-time update of the service database that keeps failing, on a real
// service database with the fake cloud: it is tried again after pauses that
// double up to an hour, and the cloud's log gets the failure at most once an
// hour, also across starts of the service.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/SinalParada.h"
#include "service/bo/ApoioNuvem.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasComBanco.h"
#include "support/CapturaLog.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

const std::string ClasseServico = "TVandoroTidevaultService";

class AtualizacaoRepetidaTest : public RegrasNuvem {
protected:
    AtualizacaoRepetidaTest() {
        EscreveArquivo(pasta / "VandoroTidevault.ini", "[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n");
        tarefas.Desatualizado = true;
    }

    // The failures the cloud's log received.
    std::vector<std::string> RegistrosNaNuvem() const {
        std::vector<std::string> ids;
        for (const auto& log : nuvem.Logs()) ids.push_back(log["log"]["uniqueID"]);
        return ids;
    }

    PastaTemporaria pasta;
    TarefasComBanco tarefas;
    // The timers, once started, wait on a clock of their own that the tests
    // never move: no tick runs.
    std::shared_ptr<RelogioFalso> relogioTimers = std::make_shared<RelogioFalso>(Momento(2026, 6, 10));
};

TEST_F(AtualizacaoRepetidaTest, AFailingUpdateIsTriedAgainAfterPausesThatDoubleUpToAnHour) {
    tarefas.FalhasAtualizacao = 8;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho(), {}, relogioTimers);
    relogio->Limpa();
    CapturaLog log;

    ASSERT_TRUE(servico.ServiceStart().Prossegue);

    EXPECT_EQ(tarefas.Atualizacoes, 9);
    EXPECT_EQ(relogio->Pausas(),
              (std::vector<long long>{60000, 120000, 240000, 480000, 960000, 1920000, 3600000, 3600000}));
    // Tried at 0, 1, 3, 7, 15, 31, 63, 123 minutes: the failure goes to the
    // cloud at the first try, then at the first tries an hour or more after
    // the last record (63 and 123).
    EXPECT_EQ(RegistrosNaNuvem(), (std::vector<std::string>(3, "EXCEPTION-ATUALIZACAO-AUTO-BD")));
    int retidos = 0, tentativas = 0;
    for (const auto& linha : log.Linhas(ClasseServico)) {
        if (linha.Texto.starts_with("A falha da atualização já foi enviada ao QVX Cloud na última hora")) ++retidos;
        if (linha.Texto.starts_with("Nova tentativa de atualização da base de dados em ")) ++tentativas;
    }
    EXPECT_EQ(retidos, 5);
    EXPECT_EQ(tentativas, 8);
    servico.ServiceStop();
}

TEST_F(AtualizacaoRepetidaTest, AnUpdateFailingAtThreeStartsInARowSendsOneRecordToTheCloud) {
    tarefas.FalhasAtualizacao = 1000;
    // Each start is stopped while it waits to try again, and the service
    // started anew half a minute later, as a service manager would.
    const auto inicia = [&] {
        TSinalParada parada;
        relogio->AoAguardar([&parada] { parada.Para(); });
        TVandoroTidevaultService servico(tarefas, pasta.Caminho(), {}, relogioTimers);
        const TDesfechoInicio desfecho = servico.ServiceStart(&parada);
        EXPECT_FALSE(desfecho.Prossegue);
        EXPECT_EQ(desfecho.Codigo, codigo_saida::Normal);
        relogio->AoAguardar(nullptr);
        relogio->Define(Now() + 30.0 / SegundosPorDia);
    };

    for (int i = 0; i < 3; ++i) inicia();

    EXPECT_EQ(tarefas.Atualizacoes, 3);
    EXPECT_EQ(RegistrosNaNuvem(), (std::vector<std::string>{"EXCEPTION-ATUALIZACAO-AUTO-BD"}));
    // An hour after the record, the next start's failure goes out again.
    relogio->Define(Now() + 1.0 / 24);
    inicia();
    EXPECT_EQ(RegistrosNaNuvem(), (std::vector<std::string>(2, "EXCEPTION-ATUALIZACAO-AUTO-BD")));
}

}  // namespace
}  // namespace tv::teste
