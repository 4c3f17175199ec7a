#pragma once
// TTransfController: the transfer side of the backup road. It receives each
// finished backup run from the backup worker (AdicionaBackupFilaTransferencia,
// which keeps a copy of its own), makes a suspended worker (TTransfThread)
// per run once a minute (VerificaFilaTransferencia) and starts only the head
// of its workers, so one upload runs at a time in this process. A failed
// transfer comes back for another attempt at a later minute as its plan
// allows (the retry queue); one whose archive has vanished goes
// back to the backup queue; transfers a previous process left unfinished
// are recovered when the controller is made (and, when that recovery could
// not run in full, at the next ticks until it has): one left in the
// transfer stage counts as an attempt that ended with the process, one left
// waiting in the queue (or cut short by the service stop) counts none.
//
// A due attempt of a plan whose other run is still being transferred or
// waits in the queue stays in the retry queue until that run is gone: the
// two are different backups, and neither archive is dropped.
//
// Making and stopping: as TBackupController (get, ParaFilas at service
// stop, after which get() makes no working controller, a constructor for
// tests that runs the recovery, Para with a bound, a destructor that stops
// and joins without one). A transfer stopped by the service stop waits in
// its row (TextoTransferenciaInterrompida, TextosFila.h) for the next
// start's recovery, which takes it up at once.
//
// Locks: the transfer lock (vTrava, ControladorFila.h) guards the three
// lists and the previous tick; the manager holds it for its whole pass, the
// hand-over, the retry and the end handler only for their list change. No
// other controller's lock is taken while it is held: database work and the
// call into the backup controller (RetornaBackupFilaNaoConcluido) happen
// outside it. The count of running workers has a leaf lock of its own.
//
// Ownership: the copy handed over belongs to the queue, then to its worker,
// then to the retry queue or the backup queue; the controller owns its
// workers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/model/BackupExecucao.h"
#include "service/controller/ControladorFila.h"

namespace tv {

class TSQLConnection;
class TBackupController;

class TTransfController : public TControladorFila {
public:
    // Where runs whose archive vanished go back to: the backup controller,
    // reached outside the transfer lock.
    using TAcessoBackup = std::function<TBackupController&()>;

    // The process-wide controller, made on the first call with the
    // recovery inside; its backup queue is TBackupController::get(). Never
    // freed: stop it with ParaFilas (Filas.h).
    static TTransfController& get();
    // The process-wide controller when it was made, else null.
    static TTransfController* InstanciaCriada();
    // For the service stop (Filas.h): from now on get() makes no working
    // controller; the one to stop, null when none was made.
    static TTransfController* InstanciaParaParada(std::chrono::milliseconds pLimite);

    // A controller of its own, with the recovery run; with pNascidoParado,
    // stopped from the start instead.
    explicit TTransfController(TAcessoBackup pBackup, bool pNascidoParado = false);
    ~TTransfController() override;
    TTransfController(const TTransfController&) = delete;
    TTransfController& operator=(const TTransfController&) = delete;

    // Hand-over of a finished backup run: a copy in the transfer-queue
    // status is saved and queued; the run given stays the caller's. False,
    // after an Erro line, when that failed, the save included (nothing
    // queued: a row left in a backup stage must not be held here).
    bool AdicionaBackupFilaTransferencia(const TExecucaoBackup& pExecBackup);
    // The tick: the recovery when it has not run in full yet, then the
    // queue manager.
    void VerificaFilaTransferencia();
    // Another attempt of a failed transfer, as its plan allows: true when
    // the retry queue (also when the save failed: logged), or (its archive
    // gone) the backup queue, holds the run (the caller lets go of it);
    // false, with the reason in the run's Observacao, otherwise, and after
    // an Erro line on a failure. On a clone of pConexao, or a new connection
    // when null.
    bool AdicionaTransferenciaFilaNaoConcluida(std::shared_ptr<TExecucaoBackup> pExecucao, TSQLConnection* pConexao);

private:
    // The queue manager. REQUIRES: vTrava held.
    void ProcessaFilaTransferencia(TDateTime pAgora);
    std::unique_ptr<TThreadFila> CriaTrabalhador(std::shared_ptr<TExecucaoBackup> pExecucao) override;
    std::string IdsDe(const TExecucaoBackup& pExecucao) const override;
    // The recovery of transfers left unfinished by a previous process;
    // true when it ran in full.
    bool VerificaTransferenciasNaoConcluidas();
    // A run a previous process left in the transfer queue (waiting for its
    // first transfer or its retry time, or cut short by the stop), taken up
    // by the recovery without counting an attempt: at once when the stop cut
    // it short, else keeping what is left of its retry pause
    // (RegraTentativa.h MomentoRetomada); back to the backup queue when its
    // archive is gone. True (the run is held); raises on a failure of the
    // service database.
    bool RetomaSemNovaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, TSQLConnection* pConexao);
    // Whether the run's archive is in the work folder.
    static bool ArquivoNaPasta(const TExecucaoBackup& pExecucao, TSQLConnection* pConexao);
    // The run back to the backup queue, its archive gone (logged).
    bool RetornaAoBackup(std::shared_ptr<TExecucaoBackup> pExecucao);
    // Saves the run (pRegistro names the save in the Erro line of one that
    // failed) and queues it as an attempt due at pMomento.
    void GravaEEnfileira(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento, TSQLConnection* pConexao,
                         const std::string& pRegistro);

    TAcessoBackup vBackup;
    std::atomic<bool> vRecuperacaoPendente{false};  // the recovery has not run in full yet
};

}  // namespace tv
