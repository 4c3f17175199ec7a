#include "service/host/SinaisParada.h"

#include <pthread.h>
#include <signal.h>

namespace tv {

namespace {

sigset_t SinaisDeParada() {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    return sinais;
}

}  // namespace

void BloqueiaSinaisDeParada() {
    const sigset_t sinais = SinaisDeParada();
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

TEsperaSinaisParada::TEsperaSinaisParada() {
    vThread = std::thread([this] {
        const sigset_t sinais = SinaisDeParada();
        int sinal = 0;
        while (sigwait(&sinais, &sinal) != 0) {
        }
        if (!vFim.Parado()) vParada.Para();
    });
}

TEsperaSinaisParada::~TEsperaSinaisParada() {
    vFim.Para();
    // A signal sent to the waiting thread alone wakes it; one that came
    // meanwhile has already ended it.
    if (!vParada.Parado()) pthread_kill(vThread.native_handle(), SIGTERM);
    vThread.join();
}

}  // namespace tv
