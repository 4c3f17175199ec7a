#pragma once
// The clock seam. Every rule that depends on the current moment, on a pause
// or on a time limit asks the process clock, so tests replace it with a fake
// one and check timing rules without sleeping.
//
// Two times: Agora is local wall time, for schedules and texts (it jumps
// when the system time is set and at daylight-saving changes); Continuo is
// steady time, for durations, time-outs and timer periods (it never jumps).
//
// Thread-safe: the clock in use may be replaced while other threads read it;
// a reader keeps the clock it got alive for as long as it holds it. Every
// member of a clock may be called from any thread.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/DateTime.h"
#include "platform/SinalParada.h"

namespace tv {

// A moment of steady time.
using TInstante = std::chrono::steady_clock::time_point;

class Relogio {
public:
    virtual ~Relogio() = default;
    // Current local date-time.
    virtual TDateTime Agora() const = 0;
    // Pauses the calling thread; a fake clock advances itself instead.
    virtual void Dorme(std::chrono::milliseconds pDuracao) const = 0;
    // Current steady time. A clock that overrides it overrides AguardaAte too.
    virtual TInstante Continuo() const;
    // Blocks until steady time reaches pAte or pParada (may be null) is
    // stopped, whichever comes first; true when it ended by the stop. A stop
    // that came before the call ends it at once.
    virtual bool AguardaAte(TInstante pAte, const TSinalParada* pParada) const;
    // AguardaAte(Continuo() + pDuracao, pParada).
    bool Aguarda(std::chrono::milliseconds pDuracao, const TSinalParada* pParada) const;
};

class RelogioDoSistema final : public Relogio {
public:
    using TFonte = std::function<std::chrono::system_clock::time_point()>;
    // pFonte stands in for the system's wall clock (tests of local time
    // around daylight-saving changes); empty means the system's.
    explicit RelogioDoSistema(TFonte pFonte = {}) : vFonte(std::move(pFonte)) {}
    TDateTime Agora() const override;
    void Dorme(std::chrono::milliseconds pDuracao) const override;

private:
    TFonte vFonte;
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
