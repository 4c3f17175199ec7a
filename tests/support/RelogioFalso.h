#pragma once
// A clock for tests: it stands still until the test moves it. A pause
// (Dorme) advances it instead of sleeping; a wait (AguardaAte) blocks until
// the test advances the clock to the awaited moment or the wait is stopped.
// Install it with GuardaRelogio for the length of a test.
//
// Thread-safe: workers wait on it while the test thread moves it. A test
// learns that a worker waits with AguardaEsperas, so it never sleeps to let
// the worker get there.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/Relogio.h"

namespace tv::teste {

class RelogioFalso final : public Relogio {
public:
    explicit RelogioFalso(TDateTime pAgora) : vAgora(pAgora) {}

    TDateTime Agora() const override {
        std::lock_guard<std::mutex> guarda(vTrava);
        return vAgora;
    }
    void Dorme(std::chrono::milliseconds pDuracao) const override { Avanca(pDuracao); }
    TInstante Continuo() const override {
        std::lock_guard<std::mutex> guarda(vTrava);
        return vContinuo;
    }
    bool AguardaAte(TInstante pAte, const TSinalParada* pParada) const override {
        TSinalParada::TInscricao inscricao;
        if (pParada) inscricao = pParada->Inscreve([this] { Avisa(); });
        const auto parado = [&] { return pParada && pParada->Parado(); };
        std::unique_lock<std::mutex> guarda(vTrava);
        const auto espera = vEsperas.insert(pAte);
        vMudou.notify_all();
        vMudou.wait(guarda, [&] { return parado() || vContinuo >= pAte; });
        vEsperas.erase(espera);
        vMudou.notify_all();
        return parado();
    }

    // Sets the wall time only, as when the system time is set: steady time
    // does not move.
    void Define(TDateTime pAgora) const {
        std::lock_guard<std::mutex> guarda(vTrava);
        vAgora = pAgora;
    }
    // Moves wall and steady time forward together and wakes the waiters
    // whose moment has come. A negative step moves the wall time only.
    void Avanca(std::chrono::nanoseconds pDuracao) const {
        Move(std::chrono::duration<double, std::milli>(pDuracao).count() / MilissegundosPorDia, pDuracao);
    }
    void Avanca(double pDias) const {
        Move(pDias, std::chrono::nanoseconds(std::llround(pDias * MilissegundosPorDia * 1e6)));
    }
    void AvancaSegundos(double pSegundos) const { Avanca(pSegundos / SegundosPorDia); }
    // Moves steady time alone forward and wakes the waiters whose moment
    // has come; the wall time stays.
    void AvancaContinuo(std::chrono::nanoseconds pDuracao) const { Move(0, pDuracao); }

    // Blocks, without sleeping in steps, until at least pQuantos threads
    // wait on this clock for a moment that has not come yet, or pLimite of
    // real time has passed; true when they do.
    bool AguardaEsperas(size_t pQuantos,
                        std::chrono::milliseconds pLimite = std::chrono::seconds(10)) const {
        std::unique_lock<std::mutex> guarda(vTrava);
        return vMudou.wait_for(guarda, pLimite, [&] { return EsperasFuturas() >= pQuantos; });
    }
    // The earliest moment that a thread waits for and that has not come yet.
    std::optional<TInstante> ProximoDespertar() const {
        std::lock_guard<std::mutex> guarda(vTrava);
        const auto primeira = vEsperas.upper_bound(vContinuo);
        if (primeira == vEsperas.end()) return std::nullopt;
        return *primeira;
    }

private:
    void Move(double pDias, std::chrono::nanoseconds pDuracao) const {
        std::lock_guard<std::mutex> guarda(vTrava);
        vAgora += pDias;
        if (pDuracao.count() > 0) vContinuo += pDuracao;
        vMudou.notify_all();
    }
    void Avisa() const {
        std::lock_guard<std::mutex> guarda(vTrava);
        vMudou.notify_all();
    }
    // REQUIRES: vTrava held.
    size_t EsperasFuturas() const {
        size_t quantas = 0;
        for (auto e = vEsperas.upper_bound(vContinuo); e != vEsperas.end(); ++e) ++quantas;
        return quantas;
    }

    mutable std::mutex vTrava;
    mutable std::condition_variable vMudou;  // any change of the times or of the waits
    mutable TDateTime vAgora;                                             // guarded by vTrava
    mutable TInstante vContinuo{std::chrono::hours(1000)};                // guarded by vTrava
    mutable std::multiset<TInstante> vEsperas;                            // guarded by vTrava
};

// Installs a fake clock as the process clock and restores the system clock
// when it goes out of scope.
class GuardaRelogio {
public:
    explicit GuardaRelogio(TDateTime pAgora) : vRelogio(std::make_shared<RelogioFalso>(pAgora)) {
        DefineRelogio(vRelogio);
    }
    ~GuardaRelogio() { DefineRelogio(nullptr); }
    GuardaRelogio(const GuardaRelogio&) = delete;
    GuardaRelogio& operator=(const GuardaRelogio&) = delete;
    const RelogioFalso& operator*() const { return *vRelogio; }
    const RelogioFalso* operator->() const { return vRelogio.get(); }
    std::shared_ptr<const RelogioFalso> Compartilhado() const { return vRelogio; }

private:
    std::shared_ptr<RelogioFalso> vRelogio;
};

}  // namespace tv::teste
