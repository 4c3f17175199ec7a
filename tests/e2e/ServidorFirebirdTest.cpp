// The real program while the local Firebird server is down or restarts.
// These tests stop the server every other test uses: ctest runs them alone
// (RUN_SERIAL), and the server is started again whatever happens.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/InstalacaoServico.h"
#include "support/Contem.h"
#include "support/ServidorFirebird.h"
#include "platform/ProcessosDoSistema.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;

TEST(ServidorFirebirdTest, StoppedAtStartAndStarted12sLaterTheProgramWaitsThreeTimesAndGoesOn) {
    InstalacaoServico instalacao;
    ServidorFirebirdDeVolta deVolta;
    ParaServidorFirebird();
    // Real pauses of 5 s between the checks here.
    instalacao.Inicia({{"TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS", "2000"}});
    std::this_thread::sleep_for(12s);
    IniciaServidorFirebird();

    ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 30s)) << instalacao.Log();
    EXPECT_EQ(Ocorrencias(instalacao.Log(), "Firebird não está em execução. Verificando novamente."), 3u)
        << instalacao.Log();
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(60s), 0) << instalacao.Saida();
}

TEST(ServidorFirebirdTest, RestartedInTheMiddleOfABackupNothingIsLostAndTheProgramGoesOn) {
    InstalacaoServico instalacao;
    instalacao.Configura("CAMINHOGBAK", ProgramaDeTeste("gbak"));
    instalacao.AgendaParaEsteMinuto();
    // The backup's gbak takes 8 s, the time the server is away.
    instalacao.Inicia(Com(AmbienteRapido(), {{"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "8000"}}));
    // Once gbak runs (the run's start is recorded), the server goes away
    // for 3 s and comes back before gbak ends.
    const auto limite = std::chrono::steady_clock::now() + 90s;
    bool gbak = false;
    while (!gbak && std::chrono::steady_clock::now() < limite) {
        for (const pid_t pid : instalacao.ProcessosMarcados())
            gbak = gbak || CaminhoExecutavelDoProcesso(pid) == ProgramaDeTeste("gbak");
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(gbak) << instalacao.Log();
    {
        ServidorFirebirdDeVolta deVolta;
        ParaServidorFirebird();
        std::this_thread::sleep_for(3s);
        IniciaServidorFirebird();
    }

    EXPECT_TRUE(instalacao.AguardaExecucoes(FinaisOuEmNovaTentativa, 150s)) << instalacao.Log();
    instalacao.VerificaNadaPerdido();
    // The ticks reach the databases again.
    const size_t escritas = Ocorrencias(instalacao.Log(), "Cód. Status Resumido Backup:");
    EXPECT_TRUE(instalacao.AguardaNoLog("Cód. Status Resumido Backup:", 10s));
    std::this_thread::sleep_for(5s);
    EXPECT_GT(Ocorrencias(instalacao.Log(), "Cód. Status Resumido Backup:"), escritas) << instalacao.Log();
    EXPECT_TRUE(instalacao.Rodando());
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(60s), 0) << instalacao.Saida();
}

}  // namespace
}  // namespace tv::teste::e2e
