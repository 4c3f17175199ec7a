/*
 * Tests a stop signal and the two clocks whose waits it can end: the system clock against real
 * time, and a fake one that moves when a test advances it or sleeps on it. Waits run on a second
 * thread and answer through a future whether the stop ended them. With the fake clock, a test
 * first makes sure the waiter is in place, then moves time or stops.
 */
#include "platform/Relogio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "platform/SinalParada.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::RelogioFalso;

// Runs a wait on a thread of its own; its answer (true: ended by the stop)
// comes through the future.
std::future<bool> AguardaEmOutraThread(const Relogio& pRelogio, std::chrono::milliseconds pDuracao,
                                       const TSinalParada* pParada) {
    // The async policy forces a thread; a deferred call would not start until get(). The clock and
    // the signal are used by address, so both must outlive the wait.
    return std::async(std::launch::async, [&pRelogio, pDuracao, pParada] {
        return pRelogio.Aguarda(pDuracao, pParada);
    });
}

TEST(RelogioTest, StopSignalCallsEachInscriptionOnceAndNeverAfterItsRelease) {
    TSinalParada sinal;
    int liberada = 0, viva = 0;
    {
        // The inscription ends with this block, before the stop, so its function must stay
        // uncalled.
        auto inscricao = sinal.Inscreve([&] { ++liberada; });
    }
    auto inscricao = sinal.Inscreve([&] { ++viva; });
    EXPECT_FALSE(sinal.Parado());
    sinal.Para();
    sinal.Para();
    EXPECT_TRUE(sinal.Parado());
    EXPECT_EQ(liberada, 0);
    EXPECT_EQ(viva, 1);
    // On a signal already stopped the function runs at once.
    int tardia = 0;
    auto depois = sinal.Inscreve([&] { ++tardia; });
    EXPECT_EQ(tardia, 1);
}

TEST(RelogioTest, SystemClockWaitEndsAtItsMomentOrAtOnceOnAStop) {
    const RelogioDoSistema relogio;
    const TInstante inicio = relogio.Continuo();
    EXPECT_FALSE(relogio.Aguarda(30ms, nullptr));
    EXPECT_GE(relogio.Continuo() - inicio, 30ms);

    TSinalParada parada;
    // The stop may come before or after the thread begins to wait, and the answer must be true
    // either way.
    auto espera = AguardaEmOutraThread(relogio, std::chrono::hours(1), &parada);
    parada.Para();
    ASSERT_EQ(espera.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(espera.get());
    // A stop that came before the wait ends it at once.
    EXPECT_TRUE(relogio.Aguarda(std::chrono::hours(1), &parada));
}

TEST(RelogioTest, FakeClockWakesAWaiterWhenAdvancedToItsMomentAndNotBefore) {
    const RelogioFalso relogio(EncodeDate(2026, 12, 14));
    const TInstante inicio = relogio.Continuo();
    auto espera = AguardaEmOutraThread(relogio, 5s, nullptr);
    ASSERT_TRUE(relogio.AguardaEsperas(1));
    EXPECT_EQ(relogio.ProximoDespertar(), inicio + 5s);

    // One millisecond short of the five seconds. Asking again for a waiter proves that it is still
    // waiting, and not just slow to report.
    relogio.Avanca(4999ms);
    ASSERT_TRUE(relogio.AguardaEsperas(1));
    EXPECT_EQ(espera.wait_for(0ms), std::future_status::timeout);

    relogio.Avanca(1ms);
    ASSERT_EQ(espera.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(espera.get());
    EXPECT_EQ(relogio.ProximoDespertar(), std::nullopt);
}

TEST(RelogioTest, FakeClockWaiterWakesAtOnceOnAStopWithoutTimeMoving) {
    const RelogioFalso relogio(EncodeDate(2026, 12, 14));
    const TInstante inicio = relogio.Continuo();
    TSinalParada parada;
    auto espera = AguardaEmOutraThread(relogio, std::chrono::hours(1), &parada);
    ASSERT_TRUE(relogio.AguardaEsperas(1));
    parada.Para();
    // The state is kept and the assertion comes later: a failed ASSERT returns at once, and the
    // future's destructor would then wait for a thread nobody wakes.
    const auto estado = espera.wait_for(10s);
    if (estado != std::future_status::ready) relogio.Avanca(std::chrono::hours(1));  // frees the waiter
    ASSERT_EQ(estado, std::future_status::ready);
    EXPECT_TRUE(espera.get());
    EXPECT_EQ(relogio.Continuo(), inicio);
}

TEST(RelogioTest, FakeClockSteadyTimeIgnoresASetWallTime) {
    const RelogioFalso relogio(EncodeDateTime(2026, 12, 14, 10, 0, 0, 0));
    const TInstante inicio = relogio.Continuo();
    // The wall clock goes back a day, then moves by 90 s and 10 s to 10:01:40, while the steady
    // time counts just those 100 s.
    relogio.Define(EncodeDateTime(2026, 12, 13, 10, 0, 0, 0));
    relogio.Avanca(90s);
    relogio.Dorme(10s);
    EXPECT_EQ(relogio.Continuo() - inicio, 100s);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", relogio.Agora()), "13/12/2026 10:01:40");
}

}  // namespace
}  // namespace tv
