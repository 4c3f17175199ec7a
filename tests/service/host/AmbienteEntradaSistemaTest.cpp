// The machine the start-up checks read: the pause runs on the process
// clock and ends with the stop, and instances are counted by full path,
// never by name.
#include <gtest/gtest.h>

#include "service/host/ApoioVerificacoesEntrada.h"
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/SinalParada.h"
#include "service/host/AmbienteEntradaSistema.h"
#include "service/host/CodigosSaida.h"
#include "service/host/VerificacoesEntrada.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

TEST(AmbienteEntradaSistemaTest, ThePauseRunsOnTheProcessClockAndEndsWithTheStop) {
    teste::GuardaRelogio relogio(EncodeDateTime(2024, 5, 10, 10, 0, 0, 0));
    TSinalParada parada;
    TAmbienteEntradaSistema ambiente(parada);
    bool parou = true;
    std::thread espera([&] { parou = ambiente.Pausa(5000ms); });
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->AvancaSegundos(5);
    espera.join();
    EXPECT_FALSE(parou);

    std::thread interrompida([&] { parou = ambiente.Pausa(5000ms); });
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    parada.Para();
    interrompida.join();
    EXPECT_TRUE(parou);
}

TEST(AmbienteEntradaSistemaTest, CountsTheInstancesByTheFullPathNeverByTheName) {
    // Two copies of one program under the same long name in two folders:
    // each folder's copy is an installation of its own.
    teste::PastaTemporaria pasta;
    const std::string nome = "ServicoVandoroTidevault-instancias-" + std::to_string(::getpid());
    std::filesystem::create_directories(pasta / "a");
    std::filesystem::create_directories(pasta / "b");
    const std::string a = pasta / ("a/" + nome), b = pasta / ("b/" + nome);
    std::filesystem::copy_file(teste::ProgramaDeTeste("filho_teste"), a);
    std::filesystem::copy_file(teste::ProgramaDeTeste("filho_teste"), b);
    std::vector<pid_t> pids;
    for (const auto& programa : {a, a, b})
        pids.push_back(static_cast<pid_t>(TFuncoes::CriaProcesso(TComando{{programa, "dorme"}, {}})));
    // The new images may take a moment to replace the forked ones.
    for (auto limite = std::chrono::steady_clock::now() + 5s;
         InstanciasDoExecutavel(a) + InstanciasDoExecutavel(b) < 3 && std::chrono::steady_clock::now() < limite;)
        std::this_thread::yield();

    EXPECT_EQ(InstanciasDoExecutavel(a), 2);
    EXPECT_EQ(InstanciasDoExecutavel(b), 1);
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(nome), 3);  // what a count by name would see
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids) EXPECT_TRUE(teste::AguardaFimDoProcesso(pid, 5s));
    EXPECT_EQ(InstanciasDoExecutavel(a), 0);
}

}  // namespace
}  // namespace tv
