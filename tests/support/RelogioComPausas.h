#pragma once
// A fake clock that also keeps every pause (Dorme) asked of it, in order,
// so a test sees which waits a rule made without sleeping through them. It
// stands still until a pause moves it, like RelogioFalso, which it wraps.
// A wait on steady time (AguardaAte) is a pause too: it moves the clock to
// the awaited moment at once and is kept like a pause, unless the wait's
// stop signal is already stopped, which ends it at once without moving.
// A test may have a function run as each such wait begins (AoAguardar), to
// make a stop come while the code under test waits.
// Install it with GuardaRelogioComPausas for the length of a test.
//
// Thread-safe.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "support/RelogioFalso.h"

namespace tv::teste {

class RelogioComPausas final : public Relogio {
public:
    explicit RelogioComPausas(TDateTime pAgora) : vBase(pAgora) {}
    TDateTime Agora() const override { return vBase.Agora(); }
    void Dorme(std::chrono::milliseconds pDuracao) const override {
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            vPausas.push_back(pDuracao);
        }
        vBase.Dorme(pDuracao);
    }
    TInstante Continuo() const override { return vBase.Continuo(); }
    bool AguardaAte(TInstante pAte, const TSinalParada* pParada) const override {
        std::function<void()> aoAguardar;
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            aoAguardar = vAoAguardar;
        }
        if (aoAguardar) aoAguardar();
        if (pParada && pParada->Parado()) return true;
        const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(pAte - vBase.Continuo());
        if (falta.count() > 0) Dorme(falta);
        return pParada && pParada->Parado();
    }
    // pFuncao (empty: none) runs on the waiting thread as each wait on
    // steady time begins, before the wait looks at its stop.
    void AoAguardar(std::function<void()> pFuncao) const {
        std::lock_guard<std::mutex> guarda(vTrava);
        vAoAguardar = std::move(pFuncao);
    }
    // Sets the wall time only (steady time does not move), as a test of a
    // schedule moves from one tick to the next.
    void Define(TDateTime pAgora) const { vBase.Define(pAgora); }
    // Moves steady time alone forward (durations pass; the wall time, and so
    // the day's log file, stays); kept as no pause.
    void AvancaContinuo(std::chrono::nanoseconds pDuracao) const { vBase.AvancaContinuo(pDuracao); }
    // The pauses since the start or the last Limpa, in milliseconds.
    std::vector<long long> Pausas() const {
        std::lock_guard<std::mutex> guarda(vTrava);
        std::vector<long long> pausas;
        for (const auto& p : vPausas) pausas.push_back(p.count());
        return pausas;
    }
    void Limpa() const {
        std::lock_guard<std::mutex> guarda(vTrava);
        vPausas.clear();
    }

private:
    RelogioFalso vBase;
    mutable std::mutex vTrava;
    mutable std::vector<std::chrono::milliseconds> vPausas;  // guarded by vTrava
    mutable std::function<void()> vAoAguardar;               // guarded by vTrava
};

// Installs a RelogioComPausas as the process clock for its scope.
class GuardaRelogioComPausas {
public:
    explicit GuardaRelogioComPausas(TDateTime pAgora) : vRelogio(std::make_shared<RelogioComPausas>(pAgora)) {
        DefineRelogio(vRelogio);
    }
    ~GuardaRelogioComPausas() { DefineRelogio(nullptr); }
    GuardaRelogioComPausas(const GuardaRelogioComPausas&) = delete;
    GuardaRelogioComPausas& operator=(const GuardaRelogioComPausas&) = delete;
    const RelogioComPausas& operator*() const { return *vRelogio; }
    const RelogioComPausas* operator->() const { return vRelogio.get(); }

private:
    std::shared_ptr<RelogioComPausas> vRelogio;
};

}  // namespace tv::teste
