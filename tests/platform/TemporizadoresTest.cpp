#include "platform/Temporizadores.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::RelogioFalso;

// The timers on a fake clock, with a record of every event: which timer
// fired and when (steady time from the start, in ms).
class TemporizadoresTest : public ::testing::Test {
protected:
    struct TDisparo {
        std::string Timer;
        int64_t Momento;
        bool operator==(const TDisparo&) const = default;
        friend void PrintTo(const TDisparo& pDisparo, std::ostream* pSaida) {
            *pSaida << pDisparo.Timer << "@" << pDisparo.Momento;
        }
    };

    // An event that records itself, then spends pDuracao of the fake clock.
    TTemporizadores::TEvento Evento(const std::string& pNome, std::vector<std::chrono::milliseconds> pDuracoes = {}) {
        return [this, pNome, pDuracoes, vez = size_t{0}]() mutable {
            {
                std::lock_guard<std::mutex> guarda(vTrava);
                vDisparos.push_back({pNome, Desde(relogio->Continuo())});
            }
            if (vez < pDuracoes.size()) relogio->Avanca(pDuracoes[vez]);
            ++vez;
        };
    }
    int64_t Desde(TInstante pMomento) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(pMomento - inicio).count();
    }
    // An event that records itself and throws.
    TTemporizadores::TEvento Falha(const std::string& pNome) {
        return [this, registra = Evento(pNome)]() mutable {
            registra();
            throw std::runtime_error("evento falhou");
        };
    }
    // What fired so far, once the thread waits again.
    std::vector<TDisparo> Disparos() {
        EXPECT_TRUE(relogio->AguardaEsperas(1));
        return Registrados();
    }
    std::vector<TDisparo> Registrados() {
        std::lock_guard<std::mutex> guarda(vTrava);
        return vDisparos;
    }
    // When the thread, once it waits again, wakes next.
    int64_t ProximoDespertar() const {
        EXPECT_TRUE(relogio->AguardaEsperas(1));
        const auto proximo = relogio->ProximoDespertar();
        return proximo ? Desde(*proximo) : -1;
    }

    std::shared_ptr<RelogioFalso> relogio = std::make_shared<RelogioFalso>(EncodeDate(2026, 12, 14));
    const TInstante inicio = relogio->Continuo();
    TTemporizadores temporizadores{relogio};

private:
    std::mutex vTrava;
    std::vector<TDisparo> vDisparos;  // guarded by vTrava
};

TEST_F(TemporizadoresTest, FirstEventAfterItsIntervalThenASteadyPeriodFromTheEndOfTheFirst) {
    // Every event takes 500 ms.
    temporizadores.Adiciona(2000ms, 30000ms, Evento("status", {500ms, 500ms, 500ms}));
    temporizadores.Inicia();
    EXPECT_EQ(Disparos(), std::vector<TDisparo>{});
    EXPECT_EQ(ProximoDespertar(), 2000);

    relogio->Avanca(2000ms);
    EXPECT_EQ(Disparos(), (std::vector<TDisparo>{{"status", 2000}}));
    EXPECT_EQ(ProximoDespertar(), 32500);  // restarted at the end of the first event

    relogio->Avanca(30000ms);
    EXPECT_EQ(ProximoDespertar(), 62500);  // not 63000: the period does not drift
    relogio->Avanca(29500ms);
    EXPECT_EQ(Disparos(), (std::vector<TDisparo>{{"status", 2000}, {"status", 32500}, {"status", 62500}}));
}

TEST_F(TemporizadoresTest, EventsThatFellDueWhileTheThreadWasBusyFireOnceAfterwards) {
    // The second event keeps the thread busy for three and a half periods.
    temporizadores.Adiciona(5000ms, 60000ms, Evento("backup", {0ms, 210000ms}));
    temporizadores.Inicia();
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->Avanca(5000ms);
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->Avanca(60000ms);
    EXPECT_EQ(Disparos(), (std::vector<TDisparo>{{"backup", 5000}, {"backup", 65000}, {"backup", 275000}}));
    EXPECT_EQ(ProximoDespertar(), 305000);
}

TEST_F(TemporizadoresTest, TimersShareTheThreadAndABusyOneDelaysTheOthersWithoutPilingUp) {
    temporizadores.Adiciona(2000ms, 30000ms, Evento("status"));
    temporizadores.Adiciona(5000ms, 60000ms, Evento("backup", {100000ms}));
    temporizadores.Adiciona(5000ms, 60000ms, Falha("falha"));
    temporizadores.Inicia();
    relogio->Avanca(2000ms);
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->Avanca(3000ms);
    // status fell due at 32, 62 and 92 s while backup ran: it fires once at
    // 105 s, after the timer that was due before it, then keeps its period.
    std::vector<TDisparo> esperados = {{"status", 2000}, {"backup", 5000}, {"falha", 105000}, {"status", 105000}};
    EXPECT_EQ(Disparos(), esperados);
    EXPECT_EQ(ProximoDespertar(), 122000);

    // A jump over two status periods: status once, then the others, the
    // failing one included.
    relogio->Avanca(60000ms);
    esperados.insert(esperados.end(), {{"status", 165000}, {"backup", 165000}, {"falha", 165000}});
    EXPECT_EQ(Disparos(), esperados);
    EXPECT_EQ(ProximoDespertar(), 182000);
}

TEST_F(TemporizadoresTest, StopWakesTheWaitingThreadAtOnceAndNothingFiresAfterwards) {
    temporizadores.Adiciona(2000ms, 30000ms, Evento("status"));
    temporizadores.Inicia();
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    auto parada = std::async(std::launch::async, [this] { temporizadores.Para(); });
    const auto estado = parada.wait_for(10s);
    if (estado != std::future_status::ready) relogio->Avanca(std::chrono::hours(1));  // frees the thread
    ASSERT_EQ(estado, std::future_status::ready);
    relogio->Avanca(std::chrono::hours(1));
    EXPECT_FALSE(relogio->AguardaEsperas(1, 0ms));
    EXPECT_EQ(Registrados(), std::vector<TDisparo>{});
}

TEST_F(TemporizadoresTest, TheStopIsAskedWithoutWaitingAndTheEventInProgressAwaitedWithinABound) {
    TSinalParada comecou, libera;
    temporizadores.Adiciona(2000ms, 30000ms, [&, registra = Evento("status")]() mutable {
        registra();
        comecou.Para();
        // An event held in real time until the test lets it go.
        RelogioDoSistema().Aguarda(std::chrono::hours(1), &libera);
    });
    temporizadores.Inicia();
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->Avanca(2000ms);
    ASSERT_TRUE(RelogioDoSistema().Aguarda(10s, &comecou));

    temporizadores.SolicitaParada();  // returns while the event runs
    auto fim = std::async(std::launch::async, [this] { return temporizadores.AguardaFim(5000ms); });
    // The wait runs on the timers' clock: past its bound, it gives up.
    ASSERT_TRUE(relogio->AguardaEsperas(1));
    relogio->Avanca(5000ms);
    EXPECT_FALSE(fim.get());
    libera.Para();
    EXPECT_TRUE(temporizadores.AguardaFim(5000ms));

    relogio->Avanca(std::chrono::hours(1));
    EXPECT_FALSE(relogio->AguardaEsperas(1, 0ms));
    EXPECT_EQ(Registrados(), (std::vector<TDisparo>{{"status", 2000}}));
}

TEST_F(TemporizadoresTest, APeriodMustBePositive) {
    EXPECT_THROW(temporizadores.Adiciona(1000ms, 0ms, Evento("x")), std::invalid_argument);
    EXPECT_THROW(temporizadores.Adiciona(-1ms, 1000ms, Evento("x")), std::invalid_argument);
}

}  // namespace
}  // namespace tv
