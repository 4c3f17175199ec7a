#pragma once
// An hour of ticks on a fake clock without an hour of work: pTicks ticks
// pPasso apart, of which only the first and the last pBorda run pTick; the
// ones between pass on the clock alone. What a rule says once an hour (a
// failure repeated at every tick) is seen at both ends of the hour, while
// the test does the work of a few minutes only.
//
// pTick may move the clock itself (pauses between the calls it makes); the
// clock is then moved on to pPasso after the start of that tick. The clock
// must be a fake one (it is moved by Dorme).
#include <chrono>
#include <functional>

#include "platform/Relogio.h"

namespace tv::teste {

void HoraDeTicks(const Relogio& pRelogio, int pTicks, std::chrono::milliseconds pPasso, int pBorda,
                 const std::function<void()>& pTick);

}  // namespace tv::teste
