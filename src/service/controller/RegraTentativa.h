#pragma once
// When a failed run is tried again: the pure rule, tested as a table.
//
// Another attempt is due one minute plus the plan's retry interval after
// the failure, cut to the minute: a failure at 10:05:30 with 5 minutes gives
// 10:11. The moment keeps its date, and an attempt is due in the first tick
// at or after it, so a tick gap across midnight (23:58 -> 00:01) still runs
// an attempt set for 23:59, and an attempt set for 00:01 of tomorrow is not
// run by a tick at 00:01 of today. The row keeps the time of day as
// "HH:NN" (HoraTentativa), for the record and for the desktop program.
//
// State-free; any thread may call these.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace tv {

// Retry interval, in minutes, when the plan holds none.
constexpr int32_t MinutosEntreTentativasPadrao = 5;

// The plan's retry interval for another attempt after a failure: its
// TempoTentativas, the default when that is 0 or less.
int32_t MinutosEntreTentativas(int32_t pTempoTentativas);
// The moment of another attempt: pAgora + 60 s + pMinutos, cut to the
// minute. A negative pMinutos counts as 0.
TDateTime MomentoTentativa(TDateTime pAgora, int32_t pMinutos);
// "HH:NN" of a moment.
std::string HoraTentativaTexto(TDateTime pMomento);
// When a run a previous process left waiting in the queue (its row queued,
// HoraTentativa pHoraTentativa) is taken up at pAgora: at its recorded
// attempt time when that still lies within the next hour (a retry pause
// the restart cut into; across midnight too), otherwise at once. A time
// that does not read as "HH:NN" counts as due.
TDateTime MomentoRetomada(const std::string& pHoraTentativa, TDateTime pAgora);
// An attempt set for pMomento is due at pAgora.
inline bool TentativaDevida(TDateTime pMomento, TDateTime pAgora) {
    return DateTimeToMilliseconds(pMomento) <= DateTimeToMilliseconds(pAgora);
}

}  // namespace tv
