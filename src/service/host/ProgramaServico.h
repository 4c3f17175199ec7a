#pragma once
// The program as systemd runs it: in the foreground, until SIGTERM or
// SIGINT. It runs the start-up checks (VerificacoesEntrada.h), starts the
// service (ServicoPrincipal.h), waits for the stop, stops the service, writes
// the log's final line and ends the process with _exit, so that no static
// object is destroyed under a thread still running. Every way it ends is an
// exit code of CodigosSaida.h.
//
// REQUIRES: BloqueiaSinaisDeParada (SinaisParada.h) ran first in main,
// before any thread started, and the program's globals are set.
#include <memory>

#include "platform/Relogio.h"
#include "service/host/ServicoPrincipal.h"

namespace tv {

struct TOpcoesPrograma {
    TIntervalosServico Intervalos;
    // The clock of the three timers; null: the process clock.
    std::shared_ptr<const Relogio> RelogioTemporizadores;
};

[[noreturn]] void ExecutaServico(const TOpcoesPrograma& pOpcoes);

}  // namespace tv
