#pragma once
// The stop of the service's two queues, for the service host: the
// process-wide backup and transfer controllers (those that were made; none
// is made here) are both told to stop at once, then waited for within one
// bound, their workers joined. Running gfix, gbak, zip and uploads end
// through their cancellation; the runs they carried stay as their rows
// show them, for the next start's recovery. Later ticks of either queue do
// nothing.
//
// Thread-safe; meant for the service stop, once.
#include <chrono>

namespace tv {

// True when every worker of both queues ended within pLimite.
bool ParaFilas(std::chrono::milliseconds pLimite);

}  // namespace tv
