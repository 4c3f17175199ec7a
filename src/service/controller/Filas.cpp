#include "service/controller/Filas.h"

#include <algorithm>

#include "service/controller/BackupController.h"
#include "service/controller/TransfController.h"

namespace tv {

bool ParaFilas(std::chrono::milliseconds pLimite) {
    TControladorFila* const filas[] = {TBackupController::InstanciaCriada(), TTransfController::InstanciaCriada()};
    for (TControladorFila* fila : filas)
        if (fila) fila->SolicitaParada();
    const auto limite = std::chrono::steady_clock::now() + pLimite;
    bool todos = true;
    for (TControladorFila* fila : filas) {
        if (!fila) continue;
        const auto resta = std::max(std::chrono::steady_clock::duration::zero(), limite - std::chrono::steady_clock::now());
        todos = fila->Para(std::chrono::duration_cast<std::chrono::milliseconds>(resta)) && todos;
    }
    return todos;
}

}  // namespace tv
