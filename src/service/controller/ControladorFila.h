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
// Stopping: Para takes the controller's lock (waiting for a tick in
// progress, within its bound) and sets the flag under it, so later ticks do
// nothing and no head starts; it closes the count of workers (a start that
// still comes is refused there, see TrabalhadoresFila.h), stops vParada
// (running steps end through their cancellation) and waits up to its bound
// for the running workers, joining them. A derived controller calls
// ParaSemLimite first in its destructor, so no worker outlives what it uses.
//
// Rows and runs. A run this controller holds (a worker's, a queued one, an
// attempt waiting, or one being handed in: reserved) is known by its row's
// ID. The recovery (RecuperaExecucoes) takes up only rows no run here holds:
// it reserves each row, reads it again and only then acts on it, and a
// hand-over into this controller reserves the row before it saves it; so a
// row a worker or a hand-over is changing is never taken up twice, however
// the recovery and the other threads interleave.
//
// Thread-safety: every public member may be called from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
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
    // The first half of the stop, without waiting for the workers: later
    // ticks do nothing, no worker starts, and running ones are told to end.
    // Waits up to pLimite for a tick in progress to let go of the lock (the
    // flag is set anyway when it does not; no worker starts either way).
    void SolicitaParada(std::chrono::milliseconds pLimite = std::chrono::milliseconds::max());
    // Waits up to pLimite until no worker runs; true when none does.
    bool AguardaTrabalhadores(std::chrono::milliseconds pLimite) { return vTrabalhadores.Aguarda(pLimite); }
    // The lists as they stand, under the lock (also for tests).
    TRetratoFila Retrato() const;
    // The start of the previous tick (0 before the first); the backup queue
    // keeps the latest one that completed its check, which a clock set back
    // does not move back (MarcasAgenda.h).
    TDateTime UltimaVerificacao() const;
    // The stop every worker of this controller is handed.
    const TSinalParada& Parada() const { return vParada; }
    // A run a worker could not start (its plan could not be read with the
    // service database answering): back to the retry queue, due in
    // pMinutos, its row as it was.
    void DevolveTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos);

protected:
    // A run waiting for another attempt, due at Momento.
    struct TTentativa {
        std::shared_ptr<TExecucaoBackup> Execucao;
        TDateTime Momento = 0;
    };

    // A row reserved for work outside the lock (see above); empty when a
    // run here holds it already. Released when it goes.
    class TReserva {
    public:
        TReserva(TControladorFila& pControlador, int32_t pID);
        ~TReserva();
        TReserva(const TReserva&) = delete;
        TReserva& operator=(const TReserva&) = delete;
        explicit operator bool() const { return vReservada; }

    private:
        TControladorFila& vControlador;
        int32_t vID;
        bool vReservada = false;
    };

    TControladorFila() = default;
    ~TControladorFila() override;

    // Para without a bound.
    void ParaSemLimite();
    // For a controller made after the service stop began: stopped from the
    // start (made in the constructor, instead of the recovery).
    void NasceParado();
    // REQUIRES: vTrava held.
    TRetratoFila RetratoSemTrava() const;
    // The end handler of a worker, on its thread: logs pTexto at Debug and
    // takes the worker off the list.
    void TerminaTrabalhador(TThreadFila& pThread, const std::string& pTexto);
    // Starts the head unless the stop began; true when started.
    // REQUIRES: vTrava held; the head exists and has not been started.
    bool IniciaCabeca();
    // Whether a run here holds the row pID (a worker's, a queued one, an
    // attempt, a reservation). REQUIRES: vTrava held.
    bool RetidaSemTrava(int32_t pID) const;
    // Appends an attempt under the lock (the caller let go of the run).
    void AdicionaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento);

    // The plan of a failed run when the run may be tried again: the plan,
    // read anew, still exists (and, with pExigeAtivo, is active), allows
    // retries and, Tentativa counted up by one, has some left. Otherwise
    // null, with the reason in the run's Observacao. Raises when the plan
    // cannot be read.
    static TPlanoBackup* ConcedeTentativa(TExecucaoBackup& pExecucao, bool pExigeAtivo);

    // The texts of a run taken up by the recovery without counting an
    // attempt.
    struct TTextosRetomada {
        std::string Aguardando;    // its Observacao ("Aguardando backup..."), " Tentativa: n" after it once tried
        std::string Interrompida;  // after the ids, for a run the stop cut short (". Backup interrompido ... retomado")
        std::string Aguardava;     // after the ids, for a run that was waiting (". Backup que aguardava ... retomado")
    };
    // Readies such a run (the stop cut it short when pInterrompida, else it
    // was waiting in the queue): due at once when the stop cut it short,
    // else when what is left of its retry pause ends (RegraTentativa.h
    // MomentoRetomada); its Observacao and HoraTentativa set, its attempts
    // as they were; logged at Info. The moment it is due.
    TDateTime PreparaRetomada(TExecucaoBackup& pExecucao, bool pInterrompida, const TTextosRetomada& pTextos);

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
        std::string Voltou;      // at Info once the whole recovery runs again after failing
    };
    // The recovery: the rows of pFiltro (a condition on BACKUPS_EXECUCAO)
    // that no run here holds, in ID order, each reserved and read again
    // (one that no longer passes the filter is left), then offered another
    // attempt (pNovaTentativa, on the recovery's connection; true when the
    // run was taken care of). One refused gets pRecusada's statuses and the
    // refusal text before its reason, and ends failed as every failed run
    // does (EncerramentoFalha.h: saved and mirrored, the failure notice,
    // its work files removed). Failures are logged; the failure of the
    // whole (the service database away), which comes back at every tick
    // while it lasts, once per spell (FalhasRepetidas.h). True when it ran
    // in full: the rows were read and each was handled without a failure.
    // Called without vTrava held.
    bool RecuperaExecucoes(const std::string& pFiltro, const TTextosRecuperacao& pTextos,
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
    std::multiset<int32_t> vReservadas;                        // guarded by vTrava; rows reserved
    std::atomic<bool> vParando{false};                         // set under vTrava (or after its bound)
    TSinalParada vParada;
    TTrabalhadoresFila vTrabalhadores;
};

}  // namespace tv
