#pragma once
// TTrabalhadoresFila: the started workers of one controller, as far as
// their end goes: how many still run, and the ended ones waiting to be
// joined. A controller counts a worker in just before starting it
// (Iniciando); the worker's end handler hands its object here as its last
// act (Encerrou), and the next tick, the stop or the controller's release
// joins and frees it (Recolhe). So no worker thread is ever detached, and a
// stop can wait for the workers with a bound. Once closed (Encerra, the
// stop's first act), no worker is counted in any more: a start that comes
// after the stop began is refused here, under the same lock the stop's wait
// reads, so the stop never returns with a worker about to start.
//
// Thread-safe. One leaf lock (nothing else is taken while it is held);
// joins happen outside it. Waits are bounded in real time: they are the
// stop's safety limits, not timing rules.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "service/controller/ThreadFila.h"

namespace tv {

class TTrabalhadoresFila {
public:
    TTrabalhadoresFila() = default;
    // REQUIRES: no worker runs (Para returned true, or every worker ended).
    ~TTrabalhadoresFila() { Recolhe(); }
    TTrabalhadoresFila(const TTrabalhadoresFila&) = delete;
    TTrabalhadoresFila& operator=(const TTrabalhadoresFila&) = delete;

    // A worker is about to start: counted in, true; false (nothing counted)
    // once closed.
    bool Iniciando();
    // No worker starts from now on.
    void Encerra();
    // A worker ended: its object, to be joined (null when its controller
    // no longer listed it).
    void Encerrou(std::unique_ptr<TThreadFila> pThread);
    // Waits up to pLimite until no worker runs (none: no bound); true when
    // none does.
    bool Aguarda(std::chrono::milliseconds pLimite);
    bool AguardaSemLimite();
    // Joins and frees the workers that ended.
    void Recolhe();
    int Vivos() const;

private:
    mutable std::mutex vTrava;
    std::condition_variable vMudou;
    int vVivos = 0;                                       // guarded by vTrava
    bool vEncerrado = false;                              // guarded by vTrava
    std::vector<std::unique_ptr<TThreadFila>> vEncerrados;  // guarded by vTrava
};

}  // namespace tv
