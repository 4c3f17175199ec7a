#pragma once
// A moment written as the tests read it: year, month, day and, where they
// matter, hour, minute, second and millisecond (local time, as the system
// keeps its dates).
#include "platform/DateTime.h"

namespace tv::teste {

inline TDateTime Momento(int pAno, int pMes, int pDia, int pHora = 0, int pMinuto = 0, int pSegundo = 0,
                         int pMilissegundo = 0) {
    return EncodeDateTime(pAno, pMes, pDia, pHora, pMinuto, pSegundo, pMilissegundo);
}

}  // namespace tv::teste
