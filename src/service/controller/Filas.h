#pragma once
// The stop of the service's two queues, for the service host: the
// process-wide backup and transfer controllers (those that were made; none
// is made here, and none that works is made afterwards: a tick thread that
// asks for one later gets it stopped) are both told to stop at once, each
// under its own lock (a tick in progress is waited for within the bound),
// then waited for within the same bound, their workers joined. No head
// starts once the stop began. Running gfix, gbak, zip, encryption and
// uploads end through their cancellation; the runs they carried wait in
// their rows, their attempts as they were, for the next start's recovery
// (ThreadFila.h). Later ticks of either queue do nothing.
//
// Thread-safe; meant for the service stop, once.
#include <chrono>

namespace tv {

// True when every worker of both queues ended within pLimite.
bool ParaFilas(std::chrono::milliseconds pLimite);

}  // namespace tv
