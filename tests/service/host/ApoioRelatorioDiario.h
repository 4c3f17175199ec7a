#pragma once
// What the daily plan report's tests share: the day they run on, which the
// INI file stores as "10/05/2024".
#include "support/Momento.h"

namespace tv::teste {

inline const TDateTime Hoje = Momento(2024, 5, 10, 8, 30);

}  // namespace tv::teste
