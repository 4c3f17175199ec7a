#pragma once
// A stop that threads wait on: a worker's stop, the service stop, the end of
// one run. Once stopped it stays stopped.
//
// A thread waits on it through the clock (Relogio::AguardaAte), which wakes
// it at once when the stop comes. Code that waits on something else (a
// child's output pipe) inscribes a function that the stop calls, and wakes
// itself from there.
//
// Thread-safe: any thread may stop it, ask it or inscribe on it. The stopping
// thread runs the inscribed functions under the signal's lock, so they must
// be short and must not touch this signal; once an inscription is released,
// its function is never called again.
#include <atomic>
#include <functional>
#include <list>
#include <mutex>

#include "platform/Excecao.h"

namespace tv {

// Raised by a step that the stop ended where it stood (a pause, a request in
// flight): the stop, not a failure of the step. Code that counts, retries or
// reports failures passes it on untouched.
class EParada : public Exception {
public:
    using Exception::Exception;
};

class TSinalParada {
public:
    TSinalParada() = default;
    TSinalParada(const TSinalParada&) = delete;
    TSinalParada& operator=(const TSinalParada&) = delete;

    // Stops and wakes every waiter; later calls do nothing.
    void Para();
    bool Parado() const { return vParado.load(); }

    // While it lives, the stop calls its function once. Made on a signal
    // already stopped, it calls the function at once.
    class TInscricao {
    public:
        TInscricao() = default;
        ~TInscricao();
        TInscricao(TInscricao&& pOutra) noexcept;
        TInscricao& operator=(TInscricao&& pOutra) noexcept;
        TInscricao(const TInscricao&) = delete;
        TInscricao& operator=(const TInscricao&) = delete;

    private:
        friend class TSinalParada;
        void Libera();
        const TSinalParada* vSinal = nullptr;
        std::list<std::function<void()>>::iterator vPosicao;
    };
    // REQUIRES: the signal outlives the inscription.
    [[nodiscard]] TInscricao Inscreve(std::function<void()> pAoParar) const;

private:
    std::atomic<bool> vParado{false};
    mutable std::mutex vTrava;
    mutable std::list<std::function<void()>> vAoParar;  // guarded by vTrava
};

}  // namespace tv
