// The machine the start-up checks read: the pause runs on the process
// clock and ends with the stop, and the one-instance lock is the
// installation's own, never another's.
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

#include "platform/PastaAplicacao.h"
#include "platform/SinalParada.h"
#include "service/host/AmbienteEntradaSistema.h"
#include "service/host/CodigosSaida.h"
#include "service/host/TravaInstancia.h"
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

TEST(AmbienteEntradaSistemaTest, HoldsTheLockOfItsOwnInstallationNeverOfAnother) {
    // Installations are told apart by their folder: each has a lock of its
    // own beside its log, whatever the program's name.
    teste::PastaTemporaria pasta;
    const std::string a = pasta / "a/", b = pasta / "b/";
    const std::string anterior = PastaAplicacao();
    DefinePastaAplicacao(a);
    TSinalParada parada;
    TAmbienteEntradaSistema ambiente(parada);
    EXPECT_TRUE(ambiente.TomaInstancia());
    EXPECT_TRUE(ambiente.TomaInstancia()) << "kept for the process's life";
    DefinePastaAplicacao(anterior);
    ASSERT_TRUE(std::filesystem::is_regular_file(CaminhoTravaInstancia(a)));
    EXPECT_FALSE(TomaTravaInstancia(CaminhoTravaInstancia(a)).Aberto()) << "a second start of the same installation";
    std::filesystem::create_directories(b + "log");
    EXPECT_TRUE(TomaTravaInstancia(CaminhoTravaInstancia(b)).Aberto()) << "another installation";
}

}  // namespace
}  // namespace tv
