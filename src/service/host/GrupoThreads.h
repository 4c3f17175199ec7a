#pragma once
// The short-lived threads the timers start (one per tick), kept joinable so
// that none outlives the service unnoticed. Each runs its function once; a
// failure that escapes it is logged at Erro and ends that thread only. A
// thread that ended is joined by the next start or by the wait, so the group
// holds only threads still running and those about to be joined.
//
// The stop waits for the running ones with a bound, on the process clock: a
// tick that hangs (a connection that never answers) cannot hold the stop
// forever. Threads still running when the bound passes are left to the end
// of the process, which must then end with _exit (no static destructors).
//
// Thread-safe: Inicia and Aguarda may be called from any thread; one lock
// guards the list.
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Objeto.h"
#include "platform/SinalParada.h"

namespace tv {

class TGrupoThreads : public TObject {
public:
    TGrupoThreads() = default;
    // Joins what ended and leaves the rest running (see above).
    ~TGrupoThreads() override;
    TGrupoThreads(const TGrupoThreads&) = delete;
    TGrupoThreads& operator=(const TGrupoThreads&) = delete;

    // Starts pFuncao on a new thread; pNome names it in a failure's log line.
    // Starts nothing once the group was closed.
    void Inicia(const std::string& pNome, std::function<void()> pFuncao);
    // Closes the group (the stop): later Inicia calls start nothing, so the
    // wait that follows sees every thread there will be.
    void Fecha();
    // Waits until every thread started so far has ended, or pLimite has
    // passed; true when all ended (they are joined).
    bool Aguarda(std::chrono::milliseconds pLimite);
    // Threads not yet joined.
    size_t Quantidade() const;

private:
    struct TItem {
        std::thread Thread;
        std::shared_ptr<TSinalParada> Fim;  // stopped when the function returned
    };
    // REQUIRES: vTrava held.
    void JuntaTerminadas();

    mutable std::mutex vTrava;
    std::list<TItem> vItens;  // guarded by vTrava
    bool vFechado = false;    // guarded by vTrava
};

}  // namespace tv
