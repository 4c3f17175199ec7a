/*
 * Counts running workers and parks the ended ones for joining, all under one mutex, and each
 * worker counted in must be handed back once or the waits never see zero.
 */
#include "service/controller/TrabalhadoresFila.h"

namespace tv {

bool TTrabalhadoresFila::Iniciando() {
    std::lock_guard<std::mutex> guarda(vTrava);
    if (vEncerrado) return false;
    ++vVivos;
    return true;
}

void TTrabalhadoresFila::Encerra() {
    std::lock_guard<std::mutex> guarda(vTrava);
    vEncerrado = true;
}

void TTrabalhadoresFila::Encerrou(std::unique_ptr<TThreadFila> pThread) {
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        if (pThread) vEncerrados.push_back(std::move(pThread));
        // Lowered for a null pThread too, as the count was raised when that worker started.
        --vVivos;
    }
    vMudou.notify_all();
}

bool TTrabalhadoresFila::Aguarda(std::chrono::milliseconds pLimite) {
    std::unique_lock<std::mutex> guarda(vTrava);
    return vMudou.wait_for(guarda, pLimite, [&] { return vVivos <= 0; });
}

bool TTrabalhadoresFila::AguardaSemLimite() {
    std::unique_lock<std::mutex> guarda(vTrava);
    vMudou.wait(guarda, [&] { return vVivos <= 0; });
    return true;
}

void TTrabalhadoresFila::Recolhe() {
    std::vector<std::unique_ptr<TThreadFila>> encerrados;
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        // Swapped out so that other workers can report their end while the joins below wait; the
        // objects are freed on return.
        encerrados.swap(vEncerrados);
    }
    for (auto& thread : encerrados) thread->Junta();
}

int TTrabalhadoresFila::Vivos() const {
    std::lock_guard<std::mutex> guarda(vTrava);
    return vVivos;
}

}  // namespace tv
