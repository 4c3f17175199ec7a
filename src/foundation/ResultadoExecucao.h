#pragma once
// The limits of one run of the child-process runner (TFuncoes) and how the
// run ended, with a reason an operator can read.
//
// A run that passes its time limit or is cancelled ends the child with its
// process group (SIGKILL) and fails. The time limit runs in the process
// clock's steady time (Relogio.h), from the start of the child.
//
// Plain values; the cancellation is the caller's and must outlive the run.
#include <chrono>
#include <optional>
#include <string>

#include "platform/SinalParada.h"

namespace tv {

struct TControleExecucao {
    // Longest the child may run; none for no limit.
    std::optional<std::chrono::milliseconds> TempoLimite;
    // Stopping it cancels the run (a worker's or the service's stop); may
    // be null.
    const TSinalParada* Cancelamento = nullptr;
};

enum class TFimExecucao {
    Sucesso,              // ended normally with exit code 0
    CodigoSaida,          // ended normally with another exit code
    Sinal,                // killed by a signal it did not get from the runner
    EncerradoPelaParada,  // ended by FinalizarProcessos_ExecComando
    TempoEsgotado,        // ended by the runner at its time limit
    Cancelado,            // ended by the runner on the cancellation, or not
                          // started: cancelled before
    Bloqueado,            // not started: new starts were blocked by the stop
    FalhaInicio,          // not started: the program could not be started
};

struct TResultadoExecucao {
    TFimExecucao Fim = TFimExecucao::FalhaInicio;
    // The exit code (CodigoSaida), the signal (Sinal).
    int Codigo = 0;
    // Why the run failed, in the system's words; empty on success.
    std::string Motivo;
    bool Sucesso() const { return Fim == TFimExecucao::Sucesso; }
};

// A result with its reason filled in. pDetalhe: the start failure's text
// (FalhaInicio) or nothing; pControle: the limits the run had.
TResultadoExecucao ResultadoExecucao(TFimExecucao pFim, int pCodigo, const TControleExecucao& pControle,
                                     const std::string& pDetalhe = {});

// A duration as an operator reads it: "6 h", "90 min", "45 s", "1500 ms".
std::string TextoDuracao(std::chrono::milliseconds pDuracao);

}  // namespace tv
