// The pauses of the cloud rules end at the stop of the worker they serve:
// the availability check's 500 ms between status syncs, the registration's
// 1000 ms after each try, the plan look-ups' 1000 ms while freeing space.
// On a clock that stands still (a pause waits until the clock is moved),
// each rule is left waiting in its pause; the stop ends it there at once,
// the clock unmoved, raising the stop (no answer, no failure), and nothing
// more is asked of the cloud.
#include "service/bo/QVXCloudBO.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>

#include "platform/SinalParada.h"
#include "service/bo/ApoioNuvem.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

class QVXCloudBOParadaTest : public RegrasNuvem {
protected:
    TQVXCloudBO bo{&banco.Conexao()};
    // Replaces the fixture's clock, whose pauses move it at once.
    GuardaRelogio parado{EncodeDateTime(2026, 6, 10, 14, 30, 0, 0)};
};

TEST_F(QVXCloudBOParadaTest, APauseOfTheRulesEndsAtTheStop) {
    struct Caso {
        const char* Nome;
        const char* Rota;  // the route whose answers make the rule pause
        FalhaInjetada Falha;
        std::chrono::milliseconds Pausa;
        std::function<void(TQVXCloudBO&, TExecucaoBackup&)> Regra;
    };
    const std::vector<Caso> casos = {
        {"availability: no status", "/api/consultarStatus", Vezes(Responde(404), -1), 500ms,
         [&](TQVXCloudBO& pBO, TExecucaoBackup&) { pBO.VerificaDispQVXCloud(empresa); }},
        {"registration: no reply", "/api/registrarBackup", Vezes(Responde(404), -1), 1000ms,
         [](TQVXCloudBO& pBO, TExecucaoBackup& pExecucao) { pBO.RegistraBackup(&pExecucao); }},
        // Without a plan in the status the plan is looked up, and the
        // look-up finds none (204).
        {"freeing space: no plan", "/api/planos/buscaPorCnpj", Vezes(Responde(204), -1), 1000ms,
         [](TQVXCloudBO& pBO, TExecucaoBackup& pExecucao) { pBO.LiberaEspacoBackup(&pExecucao); }},
    };
    nuvem.DefinePlano(CnpjNuvem, nullptr);
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        nuvem.LimpaFalhas();
        nuvem.InjetaFalha(caso.Rota, caso.Falha);
        auto execucao = Execucao("backup-" + std::to_string(++n) + ".qvx");
        execucao->TamanhoArquivoEmBytes = 1048576;
        TSinalParada parada;
        bo.DefineParada(&parada);
        const TInstante inicio = parado->Continuo();
        auto regra = std::async(std::launch::async, [&] { caso.Regra(bo, *execucao); });

        const bool aguardou = parado->AguardaEsperas(1);
        EXPECT_TRUE(aguardou) << "the rule never paused on the clock";
        EXPECT_EQ(parado->ProximoDespertar(), std::optional<TInstante>(inicio + caso.Pausa));
        const size_t pedidos = nuvem.Requisicoes().size();
        parada.Para();
        const bool terminou = regra.wait_for(5s) == std::future_status::ready;
        EXPECT_TRUE(terminou) << "the pause outlived the stop";
        // A rule left running is let go through its pauses.
        while (regra.wait_for(10ms) != std::future_status::ready) parado->Avanca(1h);
        EXPECT_THROW(regra.get(), EParada);
        EXPECT_EQ(parado->Continuo(), inicio) << "the clock was moved";
        if (aguardou) {
            EXPECT_EQ(nuvem.Requisicoes().size(), pedidos) << "asked the cloud after the stop";
        }
        bo.DefineParada(nullptr);
    }
}

}  // namespace
}  // namespace tv::teste
