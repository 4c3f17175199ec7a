#pragma once
// SIGTERM and SIGINT as the service's stop. Both are blocked in every thread
// (BloqueiaSinaisDeParada, called first in main, before any thread starts,
// so every thread inherits the mask) and taken by one thread of
// TEsperaSinaisParada with sigwait, which then stops its signal: no handler
// runs in the middle of another thread's work. A signal that comes before
// the waiting thread starts stays pending and is taken then.
//
// Thread-safety: the signal may be read and waited on from any thread.
#include <thread>

#include "platform/SinalParada.h"

namespace tv {

// Blocks SIGTERM and SIGINT in the calling thread and ignores SIGPIPE (a
// peer that closed its socket or pipe is an error of that write, not the end
// of the process).
void BloqueiaSinaisDeParada();

class TEsperaSinaisParada {
public:
    // Starts the waiting thread. REQUIRES: BloqueiaSinaisDeParada ran on this
    // thread (and so on every thread started since).
    TEsperaSinaisParada();
    // Ends the waiting thread when no signal came.
    ~TEsperaSinaisParada();
    TEsperaSinaisParada(const TEsperaSinaisParada&) = delete;
    TEsperaSinaisParada& operator=(const TEsperaSinaisParada&) = delete;

    // Stopped once SIGTERM or SIGINT came.
    const TSinalParada& Parada() const { return vParada; }

private:
    TSinalParada vParada;
    TSinalParada vFim;  // ends the waiting thread without a signal
    std::thread vThread;
};

}  // namespace tv
