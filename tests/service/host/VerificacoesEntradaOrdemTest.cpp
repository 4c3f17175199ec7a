// The start-up checks run in order and stop at the first failure; a stop
// during the wait ends them without one.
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

TEST(VerificacoesEntradaOrdemTest, ChecksTheFailuresInOrderAndStopsAtTheFirst) {
    // A wrong name stops before anything else is asked.
    AmbienteFalso ambiente;
    ambiente.Nome = "outro";
    ambiente.FalhasAteRodar = -1;
    ambiente.OutraInstancia = true;
    EXPECT_FALSE(VerificaEntrada(ambiente, "/opt/vault/").Prossegue);
    EXPECT_EQ(ambiente.Verificacoes, 0);
    EXPECT_TRUE(ambiente.Pausas.empty());
}

TEST(VerificacoesEntradaOrdemTest, AStopDuringTheWaitEndsWithoutAFailure) {
    class AmbienteParado : public AmbienteFalso {
        bool Pausa(std::chrono::milliseconds pDuracao) override {
            AmbienteFalso::Pausa(pDuracao);
            return Pausas.size() == 2;
        }
    } ambiente;
    ambiente.FalhasAteRodar = -1;
    const TDesfechoInicio desfecho = VerificaEntrada(ambiente, "/opt/vault/");
    EXPECT_FALSE(desfecho.Prossegue);
    EXPECT_EQ(desfecho.Codigo, codigo_saida::Normal);
    EXPECT_EQ(ambiente.Verificacoes, 2);
}

}  // namespace
}  // namespace tv
