#pragma once
// A fake clock that also keeps every pause (Dorme) asked of it, in order,
// so a test sees which waits a rule made without sleeping through them. It
// stands still until a pause moves it, like RelogioFalso, which it wraps.
// Install it with GuardaRelogioComPausas for the length of a test.
//
// Thread-safe.
#include <chrono>
#include <memory>
#include <mutex>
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
    const RelogioComPausas* operator->() const { return vRelogio.get(); }

private:
    std::shared_ptr<RelogioComPausas> vRelogio;
};

}  // namespace tv::teste
