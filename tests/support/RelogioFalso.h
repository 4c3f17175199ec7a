#pragma once
// A clock for tests: it stands still until moved, and a pause advances it
// instead of sleeping. Install it with GuardaRelogio for the length of a test.
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/Relogio.h"

namespace tv::teste {

class RelogioFalso final : public Relogio {
public:
    explicit RelogioFalso(TDateTime pAgora) : vAgora(pAgora) {}
    TDateTime Agora() const override { return vAgora.load(); }
    void Dorme(std::chrono::milliseconds pDuracao) const override {
        Avanca(static_cast<double>(pDuracao.count()) / MilissegundosPorDia);
    }
    void Define(TDateTime pAgora) const { vAgora.store(pAgora); }
    void Avanca(double pDias) const {
        TDateTime atual = vAgora.load();
        while (!vAgora.compare_exchange_weak(atual, atual + pDias)) {
        }
    }
    void AvancaSegundos(double pSegundos) const { Avanca(pSegundos / SegundosPorDia); }

private:
    mutable std::atomic<TDateTime> vAgora;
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

private:
    std::shared_ptr<RelogioFalso> vRelogio;
};

}  // namespace tv::teste
