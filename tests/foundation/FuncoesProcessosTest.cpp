// The process functions that need no particular process: counting while
// processes come and go, and the window and service operations' neutral
// answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/Funcoes.h"
#include "platform/PastaAplicacao.h"
#include "platform/ProcessosDoSistema.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"

namespace tv {
namespace {

TEST(FuncoesProcessosTest, CountingNeverFailsWhileProcessesComeAndGo) {
    // Processes that end while the listing reads their /proc files (as
    // happens on any busy machine) count as absent; the count never raises.
    std::atomic<bool> parar{false};
    std::vector<std::thread> geradores;
    for (int t = 0; t < 4; ++t)
        geradores.emplace_back([&] {
            while (!parar) {
                auto filho = TProcessoFilho::Inicia(TComando{{"true"}, {}}, TProcessoFilho::TSaida::Herdada);
                if (filho) filho->Recolhe();
            }
        });
    try {
        for (int i = 0; i < 300; ++i) EXPECT_GE(TFuncoes::QuantidaProcessoRodando(NomeExecutavel()), 1);
    } catch (const std::exception& E) {
        ADD_FAILURE() << E.what();
    }
    parar = true;
    for (auto& gerador : geradores) gerador.join();
}

TEST(FuncoesProcessosTest, WindowAndServiceOperationsGiveTheirNeutralAnswers) {
    EXPECT_EQ(TFuncoes::GetHWNDFromPID(static_cast<uint32_t>(::getpid())), 0u);
    TFuncoes::SetaFocoProcessoExterno(0);
    EXPECT_FALSE(TFuncoes::IniciarServico("firebird3.0"));
    EXPECT_FALSE(TFuncoes::PararServico("firebird3.0"));
    EXPECT_EQ(TFuncoes::VerificaServico("firebird3.0"), TStatusServico::ssIndefinido);
    EXPECT_EQ(TFuncoes::CriaProcesso(TComando{{"/nao/existe"}, {}}), 0u);
}

}  // namespace
}  // namespace tv
