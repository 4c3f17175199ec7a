#pragma once
// The clock seam. Every rule that depends on the current moment or on a pause
// asks the process clock, so tests replace it with a fake one and check
// timing rules without sleeping.
//
// Thread-safe: the clock in use may be replaced while other threads read it;
// a reader keeps the clock it got alive for as long as it holds it.
#include <chrono>
#include <memory>

#include "platform/DateTime.h"

namespace tv {

class Relogio {
public:
    virtual ~Relogio() = default;
    // Current local date-time.
    virtual TDateTime Agora() const = 0;
    // Pauses the calling thread; a fake clock advances itself instead.
    virtual void Dorme(std::chrono::milliseconds pDuracao) const = 0;
};

class RelogioDoSistema final : public Relogio {
public:
    TDateTime Agora() const override;
    void Dorme(std::chrono::milliseconds pDuracao) const override;
};

// The clock of the process (the system clock unless a test set another).
std::shared_ptr<const Relogio> RelogioAtual();
// Replaces the clock of the process; null restores the system clock.
void DefineRelogio(std::shared_ptr<const Relogio> pRelogio);

// Shorthands for RelogioAtual()->Agora() and its date and time parts.
TDateTime Now();
TDateTime Date();
TDateTime Time();

}  // namespace tv
