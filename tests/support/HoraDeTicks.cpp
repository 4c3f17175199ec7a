/*
 * Walks a fake clock through evenly spaced ticks, running the callback only near both ends.
 */
#include "support/HoraDeTicks.h"

namespace tv::teste {

void HoraDeTicks(const Relogio& pRelogio, int pTicks, std::chrono::milliseconds pPasso, int pBorda,
                 const std::function<void()>& pTick) {
    for (int i = 0; i < pTicks; ++i) {
        const TInstante inicio = pRelogio.Continuo();
        // With 120 ticks and a pBorda of 3, ticks 0 to 2 and 117 to 119 run.
        if (i < pBorda || i >= pTicks - pBorda) pTick();
        const auto andou = std::chrono::duration_cast<std::chrono::milliseconds>(pRelogio.Continuo() - inicio);
        if (andou < pPasso) pRelogio.Dorme(pPasso - andou);
    }
}

}  // namespace tv::teste
