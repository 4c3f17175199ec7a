#pragma once
// Timers that share one thread of their own, as the service's timers share
// the service thread. Each fires first after its first interval, then every
// period:
// - the first event restarts its timer when it ends, so the second comes one
//   period after the end of the first; from then on events keep a steady
//   period (they do not drift by the time the events take);
// - an event that falls due while the thread is busy (with any timer's
//   event) fires once when the thread is free; the events of one timer never
//   pile up, however many periods the thread was busy;
// - when several timers are due at once, the one due first fires first.
// Intervals run in the clock's steady time, so a test drives the timers by
// advancing a fake clock.
//
// An event should return soon (start a thread for long work) and report its
// own failures: one that escapes is dropped so the timers keep running.
//
// Stopping comes in two halves when the owner must not wait on an event
// without a bound (the service stop): SolicitaParada tells the thread at once
// and returns, AguardaFim then waits for an event in progress within a bound.
//
// Thread-safety: Adiciona and Inicia belong to the owner's thread, before
// the start; Para may be called from any thread but an event's own, and
// waits for an event in progress to end; SolicitaParada may be called from
// any thread; AguardaFim belongs to the owner's thread, like Para. The
// destructor stops.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Relogio.h"
#include "platform/SinalParada.h"

namespace tv {

class TTemporizadores {
public:
    using TEvento = std::function<void()>;

    explicit TTemporizadores(std::shared_ptr<const Relogio> pRelogio = RelogioAtual());
    ~TTemporizadores();
    TTemporizadores(const TTemporizadores&) = delete;
    TTemporizadores& operator=(const TTemporizadores&) = delete;

    // A timer firing first after pPrimeiro, then every pPeriodo.
    // REQUIRES: not started yet; pPeriodo > 0, pPrimeiro >= 0 (else
    // std::invalid_argument).
    void Adiciona(std::chrono::milliseconds pPrimeiro, std::chrono::milliseconds pPeriodo, TEvento pEvento);
    // Starts the thread; the first intervals count from now. Once only.
    void Inicia();
    // Stops the timers: a waiting thread wakes at once, an event in progress
    // ends first, no event fires afterwards. Later calls do nothing.
    void Para();
    // The first half of Para, without waiting: a waiting thread wakes at once
    // and no event starts afterwards; an event in progress goes on.
    void SolicitaParada();
    // The second half, within a bound: after SolicitaParada, waits up to
    // pLimite of the timers' clock for an event in progress to end. True
    // when the thread ended (or never started) and was joined; false when an
    // event still runs, whose thread is left to end by itself (Para, or the
    // destructor, then waits for it without a bound).
    bool AguardaFim(std::chrono::milliseconds pLimite);

private:
    struct TTimer {
        std::chrono::milliseconds Primeiro;
        std::chrono::milliseconds Periodo;
        TEvento Evento;
        TInstante Proximo;  // when it falls due next
        TInstante Origem;   // start of its steady period, once it fired
        bool Disparou = false;
    };
    void Executa();
    void Dispara(TTimer& pTimer);

    std::shared_ptr<const Relogio> vRelogio;
    std::vector<TTimer> vTimers;  // touched by the thread only once it started
    TSinalParada vParada;
    TSinalParada vFim;            // stopped when the thread's loop ended
    std::mutex vTravaEvento;      // orders the start of an event with the stop
    bool vEmEvento = false;       // guarded by vTravaEvento: an event runs
    std::thread vThread;
};

}  // namespace tv
