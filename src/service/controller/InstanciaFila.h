#pragma once
// TInstanciaFila: the process-wide controller of one kind of queue (the
// backup or the transfer controller), made on first use and never freed,
// and the service stop's hold on it. Once the stop began (ParaParada), no
// working controller is made any more: a tick thread of the first seconds
// that asks for the controller after the stop gets one born stopped (no
// recovery, ticks that do nothing, no worker ever started). A controller
// made while the stop waited for it is stopped before it is handed out.
//
// Thread-safe. The instance lock is taken before a controller's own lock,
// never inside it, and is held while a controller is made (its recovery
// runs then); the stop waits for it only up to its bound.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tv {

// Takes pTrava within pLimite (milliseconds::max(): no bound); false when
// another thread held it all along. Real time: the stop's safety bound, not
// a timing rule.
inline bool TravaComLimite(std::unique_lock<std::mutex>& pTrava, std::chrono::milliseconds pLimite) {
    if (pTrava.try_lock()) return true;
    if (pLimite == std::chrono::milliseconds::max()) {
        pTrava.lock();
        return true;
    }
    const auto limite = std::chrono::steady_clock::now() + pLimite;
    while (std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (pTrava.try_lock()) return true;
    }
    return false;
}

template <class T>
class TInstanciaFila {
public:
    // The controller, made on the first call as pFabrica(pNascidoParado).
    template <class F>
    T& Obtem(F pFabrica) {
        T* instancia = nullptr;
        bool parar = false;
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            if (!vInstancia) {
                vInstancia = pFabrica(vParada.load());
                vParadaAplicada = vParada.load();
            }
            if (vParada.load() && !vParadaAplicada) parar = vParadaAplicada = true;
            instancia = vInstancia;
        }
        if (parar) instancia->SolicitaParada(std::chrono::milliseconds(0));
        return *instancia;
    }

    // The controller when it was made, else null.
    T* Criada() {
        std::lock_guard<std::mutex> guarda(vTrava);
        return vInstancia;
    }

    // The stop began: from now on no working controller is made. The
    // controller to stop, null when none was made (or one is being made
    // beyond pLimite: it is stopped before it is handed out).
    T* ParaParada(std::chrono::milliseconds pLimite) {
        vParada = true;
        std::unique_lock<std::mutex> trava(vTrava, std::defer_lock);
        if (!TravaComLimite(trava, pLimite)) return nullptr;
        if (vInstancia) vParadaAplicada = true;
        return vInstancia;
    }

private:
    std::mutex vTrava;                  // the instance lock
    T* vInstancia = nullptr;            // guarded by vTrava; never freed
    bool vParadaAplicada = false;       // guarded by vTrava: the stop reached vInstancia
    std::atomic<bool> vParada{false};   // the stop began
};

}  // namespace tv
