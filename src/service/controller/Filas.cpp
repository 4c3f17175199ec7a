/*
 * Stops both queues against one shared deadline, handing each step only the time still left of the
 * caller's bound.
 */
#include "service/controller/Filas.h"

#include <algorithm>

#include "service/controller/BackupController.h"
#include "service/controller/TransfController.h"

namespace tv {

bool ParaFilas(std::chrono::milliseconds pLimite) {
    const auto limite = std::chrono::steady_clock::now() + pLimite;
    const auto resta = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(std::chrono::steady_clock::duration::zero(), limite - std::chrono::steady_clock::now()));
    };
    // From here on no working controller is made; those made are stopped.
    TControladorFila* const filas[] = {TBackupController::InstanciaParaParada(resta()),
                                       TTransfController::InstanciaParaParada(resta())};
    // Both queues are told to stop before either is waited for, so their workers end side by side.
    for (TControladorFila* fila : filas)
        if (fila) fila->SolicitaParada(resta());
    bool todos = true;
    // Para stands before the && so the second queue is still stopped when the first ran out of
    // time.
    for (TControladorFila* fila : filas)
        if (fila) todos = fila->Para(resta()) && todos;
    return todos;
}

}  // namespace tv
