#pragma once
// TControladorFila: what the backup and the transfer controllers share: the
// controller's lock and the lists it guards (the workers made and not yet
// ended, the runs waiting for a worker, the runs waiting for another
// attempt at their moment, the previous tick), the stop handed to every
// worker, and the end of workers (counted, joined, waited for with a bound).
//
// The lists are guarded by vTrava, the controller's lock (the backup lock
// or the transfer lock); a derived controller's manager holds it for its
// pass. Workers are listed in the order they were made; the first is the
// head, the only one that may run. A worker's end handler takes it off the
// list and hands it to vTrabalhadores, which joins it later (the next tick,
// Para, or the release); no worker thread is detached.
//
// Stopping: Para sets the flag (later ticks do nothing and no worker
// starts), stops vParada (running steps end through their cancellation)
// and waits up to its bound for the running workers, joining them. A
// derived controller calls ParaSemLimite first in its destructor, so no
// worker outlives what it uses.
//
// Thread-safety: every public member may be called from any thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "platform/DateTime.h"
#include "platform/Objeto.h"
#include "platform/SinalParada.h"
#include "service/controller/PlanoFila.h"
#include "service/controller/ThreadFila.h"
#include "service/controller/TrabalhadoresFila.h"

namespace tv {

class TSQLConnection;

class TControladorFila : public TObject {
public:
    // Stops (see above): true when every worker ended within pLimite and
    // was joined.
    bool Para(std::chrono::milliseconds pLimite);
    // The first half of the stop, without waiting: later ticks do nothing,
    // no worker starts, and running ones are told to end.
    void SolicitaParada();
    // Waits up to pLimite until no worker runs; true when none does.
    bool AguardaTrabalhadores(std::chrono::milliseconds pLimite) { return vTrabalhadores.Aguarda(pLimite); }
    // The lists as they stand, under the lock (also for tests).
    TRetratoFila Retrato() const;
    // The start of the previous tick (0 before the first); the backup queue
    // keeps the latest one, which a clock set back does not move back
    // (JanelaAgenda.h).
    TDateTime UltimaVerificacao() const;
    // The stop every worker of this controller is handed.
    const TSinalParada& Parada() const { return vParada; }

protected:
    // A run waiting for another attempt, due at Momento.
    struct TTentativa {
        std::shared_ptr<TExecucaoBackup> Execucao;
        TDateTime Momento = 0;
    };

    TControladorFila() = default;
    ~TControladorFila() override;

    // Para without a bound.
    void ParaSemLimite();
    // REQUIRES: vTrava held.
    TRetratoFila RetratoSemTrava() const;
    // The end handler of a worker, on its thread: logs pTexto at Debug and
    // takes the worker off the list.
    void TerminaTrabalhador(TThreadFila& pThread, const std::string& pTexto);
    // Starts the head. REQUIRES: vTrava held; the head exists and has not
    // been started; the controller is not stopping.
    void IniciaCabeca();
    // Appends an attempt under the lock (the caller let go of the run).
    void AdicionaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento);

    // The plan of a failed run when the run may be tried again: the plan
    // allows retries and, Tentativa counted up by one, has some left.
    // Otherwise null, with the reason in the run's Observacao. Raises when
    // the plan cannot be read.
    static TPlanoBackup* ConcedeTentativa(TExecucaoBackup& pExecucao);

    // The texts of a manager pass, each after the run's ids.
    struct TTextosGestao {
        std::string Retomada;  // an attempt becomes a worker
        std::string Nova;      // a queued run becomes a worker
        std::string Aguarda;   // a due attempt waits for the other run of its plan (Debug)
    };
    // The part of a manager pass both queues share: pPlano's decisions on
    // the attempts applied (a duplicate handed to pDuplicada, which must not
    // raise), then every queued run made a worker, in order.
    // REQUIRES: vTrava held; pPlano planned on RetratoSemTrava().
    void AplicaPlano(const TPlanoGestao& pPlano, TDateTime pAgora, const TTextosGestao& pTextos,
                     const std::function<void(TExecucaoBackup&)>& pDuplicada);

    // The texts of the recovery at start.
    struct TTextosRecuperacao {
        std::string Recusa;      // before the reason, in Observacao of a run refused another attempt
        std::string FalhaUma;    // before the ids of a run whose recovery failed
        std::string FalhaTodas;  // before the failure of the whole recovery
    };
    // The recovery at start: the runs of pCondicao in order, each offered
    // another attempt (pNovaTentativa, on the recovery's connection); one
    // refused gets pRecusada's statuses and the refusal text before its
    // reason, and its row is updated directly (no cloud mirror, no notice).
    // Failures are logged.
    void RecuperaExecucoes(const std::string& pCondicao, const TTextosRecuperacao& pTextos,
                           const std::function<bool(std::shared_ptr<TExecucaoBackup>, TSQLConnection*)>& pNovaTentativa,
                           const std::function<void(TExecucaoBackup&)>& pRecusada);

    // A suspended worker of this kind for the run.
    virtual std::unique_ptr<TThreadFila> CriaTrabalhador(std::shared_ptr<TExecucaoBackup> pExecucao) = 0;
    // The run's ids as this queue's log lines show them.
    virtual std::string IdsDe(const TExecucaoBackup& pExecucao) const = 0;

    mutable std::mutex vTrava;                                 // the controller's lock
    std::vector<std::unique_ptr<TThreadFila>> vListaThread;    // guarded by vTrava; index 0 is the head
    TExecucaoBackupList vFila;                                 // guarded by vTrava
    std::vector<TTentativa> vFilaNaoConcluidos;                // guarded by vTrava
    TDateTime vDataHoraUltimaVerificacaoFila = 0;              // guarded by vTrava
    std::atomic<bool> vParando{false};
    TSinalParada vParada;
    TTrabalhadoresFila vTrabalhadores;
};

}  // namespace tv
