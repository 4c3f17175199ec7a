#pragma once
// TBackupController: the backup side of the service's main loop. Once a
// minute (VerificaFilaBackup) it turns the plans' due schedule entries into
// runs (JanelaAgenda.h; a tick whose check could not run leaves its minutes
// to the next ones, MarcasAgenda.h), one run per entry's due time: a due
// time whose run a tick, or a previous process, already made (its row,
// whatever its stage) is not made again. A failure of one entry or one day
// is logged once a spell and holds back no other. It keeps the runs that
// wait for a worker and those that wait for another attempt, makes a
// suspended worker (TBackupThread) per run and starts only the head of its
// workers, and only when no run of any process is in the backup,
// compression or encryption stage, so one backup runs at a time on the
// machine. Failed runs come back for another
// attempt as their plan allows (RegraTentativa.h); a due attempt of a plan
// that has another run queued or running ends failed, with its notice.
//
// No row holds the gate for ever. Runs of this service left unfinished
// (rows queued or in a backup stage, not the desktop program's) that no
// run of this process holds are recovered when the controller is made and
// again at every schedule tick, so a recovery whose connection failed, or
// a row whose save failed, is taken up once the database answers. A run
// the service's own stop cut short (TextoBackupInterrompido, TextosFila.h)
// is taken up at once, its attempts as they were, and so is a run that was
// still waiting in the queue (what is left of its retry pause kept); a run
// in a backup stage when its process ended any other way counts as an
// attempt that ended with the process and waits for the plan's retry
// interval, as a failed attempt does. A run the desktop program started by
// hand holds the gate only while that program is attached to the service
// database (ProgramaCompanheiro.h); once it is not, the run ends failed
// (EncerraManuaisAbandonadas). A login that sees only its own attachments
// cannot tell that program gone from one attached under another login: its
// run then ends only after its row stood unchanged for a day, and one
// Alerta line says why it is kept (VigiaManuais.h).
//
// Every 30 seconds (AtualizaStatusBackupEmTodosBancosDeOrigem) it writes
// each active plan's summary status into the plan's ERP database.
//
// Making and stopping. get() gives the process-wide controller, made on the
// first call (once, also when two ticks ask at the same moment) with the
// recovery inside; it is never freed, so the host stops it at service stop
// with ParaFilas (Filas.h), which stops both queues; once that began, get()
// makes no working controller any more (InstanciaFila.h). Tests make
// controllers of their own with the constructor, which runs the recovery
// too, and free them; the destructor stops and joins without a bound. The
// stop (Para, see ControladorFila.h) refuses new ticks, hands every worker
// the stop (a running gfix, gbak, zip or encryption is ended through the
// steps' cancellation) and waits up to the bound for the workers to end; a
// run stopped that way is left waiting in its row, for the next start's
// recovery.
//
// Ticks run on short-lived threads of the host, one per timer event, and
// never wait for earlier ticks. A schedule tick holds the backup lock for
// its whole pass, so two overlapping schedule ticks run one after the other
// and never make the same run twice. The status tick takes no lock of the
// lists.
//
// Locks, in order: the backup lock (vTrava) guards the lists and the last
// check; while it is held, code may take the session lock and the locks of
// the services it calls, never the transfer controller's lock. The count
// of running workers (TrabalhadoresFila.h), the origin reservations
// (ReservaOrigem.h) and the watch of the manual runs (VigiaManuais.h) have
// leaf locks of their own. Workers hand runs to the transfer queue without
// holding the backup lock.
//
// Ownership: a run belongs to one place at a time: the queue, then its
// worker, then the retry queue or the transfer queue (which keeps a copy).
// The controller owns its workers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/model/BackupExecucao.h"
#include "service/controller/ControladorFila.h"
#include "service/controller/JanelaAgenda.h"
#include "service/controller/MarcasAgenda.h"
#include "service/controller/ReservaOrigem.h"
#include "service/controller/VigiaManuais.h"

namespace tv {

class TSQLConnection;
class TAgendamento;
class TAgendamentoDAO;
class TFeriadoBO;
struct TConfiguracoesRecord;
class TTransfController;
class TProcessosBO;

class TBackupController : public TControladorFila {
public:
    // Where finished archives go: the transfer controller, reached when a
    // run is handed over (never while the backup lock is held).
    using TAcessoTransferencia = std::function<TTransfController&()>;

    // The process-wide controller (see above); its transfer queue is
    // TTransfController::get().
    static TBackupController& get();
    // The process-wide controller when it was made, else null.
    static TBackupController* InstanciaCriada();
    // For the service stop (Filas.h): from now on get() makes no working
    // controller; the one to stop, null when none was made.
    static TBackupController* InstanciaParaParada(std::chrono::milliseconds pLimite);

    // A controller of its own, with the recovery run; with pNascidoParado,
    // stopped from the start instead.
    explicit TBackupController(TAcessoTransferencia pTransferencia, bool pNascidoParado = false);
    ~TBackupController() override;
    TBackupController(const TBackupController&) = delete;
    TBackupController& operator=(const TBackupController&) = delete;

    // The schedule tick, then the queue manager.
    void VerificaFilaBackup();
    // The status tick: each active plan's summary status into its ERP
    // database, except databases in a backup stage (here, or in the
    // desktop program as the runs table shows it).
    void AtualizaStatusBackupEmTodosBancosDeOrigem();
    // A run whose archive vanished on the transfer side goes back to the
    // start, as another attempt one minute plus the plan's retry interval
    // from now (0 stays 0). Takes the run: true once the retry queue holds
    // it, which it does also when the save failed (logged: its row then
    // still shows it on the transfer side); false only for no run.
    bool RetornaBackupFilaNaoConcluido(std::shared_ptr<TExecucaoBackup> pBackupExecucao);
    // Another attempt of a failed run, as its plan allows: true when the
    // run is taken care of (the caller lets go of it): saved and queued, or,
    // when its save failed, left to the recovery of a later tick, which goes
    // by its row (a retry queued while its row still shows a backup stage
    // would shut the gate on itself). False, with the reason in the run's
    // Observacao, when the plan is gone or paused, allows no retry or has
    // none left, and after an Erro line on a failure. On a clone of
    // pConexao, or a new connection when null.
    bool AdicionaBackupFilaNaoConcluido(std::shared_ptr<TExecucaoBackup> pExecucao, TSQLConnection* pConexao);

    // For the workers: the origin reservations and the transfer queue.
    TReservasOrigem& Reservas() { return vReservas; }
    TTransfController& FilaTransferencia() { return vTransferencia(); }

private:
    // The queue manager, on the schedule tick's connection and step
    // object. REQUIRES: vTrava held.
    void ProcessaFilaBackup(TDateTime pAgora, TProcessosBO& pProcessos, TSQLConnection& pConexao);
    // What one schedule tick works with, on its own connection.
    struct TTickAgenda {
        TDateTime Agora = 0;
        TJanelaAgenda Janela;
        TSQLConnection& Conexao;
        TAgendamentoDAO& Agenda;
        TFeriadoBO& Feriados;
        TProcessosBO& Processos;
        const TConfiguracoesRecord& Config;
    };
    // The entries of one day of a tick (JanelaAgenda.h), after its holiday
    // rule; none when the day is not read. A failure to read the day is
    // that day's alone (FalhaDaAgenda). REQUIRES: vTrava held.
    std::vector<std::unique_ptr<TAgendamento>> EntradasDoDia(const TDiaDaJanela& pDia, TTickAgenda& pTick);
    // The active plans with an entry due in the hour after the tick
    // (ProximaHora), read only when the tick's window has a gap.
    // REQUIRES: vTrava held.
    std::set<int32_t> PlanosDaProximaHora(TTickAgenda& pTick);
    // One entry of a day of the tick: the one-hour notice, or, when due and
    // acted on (MarcasAgenda.h), EntradaDevida. A failure is the entry's
    // alone (FalhaDaAgenda). REQUIRES: vTrava held.
    void TrataEntrada(const TAgendamento& pEntrada, const TDiaDaJanela& pDia, const std::set<int32_t>& pProximos,
                      TTickAgenda& pTick);
    // A due entry of the schedule tick: a run queued for an active plan
    // (unless one was made for this due time already, JaAtendida), the
    // paused-plan notice for an inactive one. A run whose row cannot be
    // written is not queued: the failure raises. REQUIRES: vTrava held.
    void EntradaDevida(const TAgendamento& pEntrada, TDateTime pQuando, TTickAgenda& pTick);
    // Whether a run of the entry due at pQuando was made already, by this
    // process or an earlier one, whatever its stage since (InicioPossivel,
    // JanelaAgenda.h); said at Info when so.
    bool JaAtendida(const TAgendamento& pEntrada, TDateTime pQuando, TTickAgenda& pTick);
    // Called while handling a failure of one entry (pPlano, pCausa naming
    // it) or one day (pPlano 0): with the tick's connection still there,
    // the failure is tied to what was read, and pTexto is logged once a
    // spell (FalhasRepetidas.h); with the connection gone the database is
    // away, and the failure is raised again for the whole tick to fail.
    void FalhaDaAgenda(TSQLConnection& pConexao, int32_t pPlano, const std::string& pCausa, const std::string& pTexto);
    // An active plan whose entries have no usable time never runs: one
    // Alerta naming it ("O backup <plan> (ID <id>) não possui nenhum
    // agendamento com horário válido e não será executado."), and one Info
    // line once it has one again (FalhasRepetidas.h). A failure to read the
    // entries is logged and ends nothing else of the tick.
    void AvisaPlanosSemHorario(TAgendamentoDAO& pAgendaDAO);
    std::unique_ptr<TThreadFila> CriaTrabalhador(std::shared_ptr<TExecucaoBackup> pExecucao) override;
    std::string IdsDe(const TExecucaoBackup& pExecucao) const override;
    // The one-backup gate: the session's unfinished runs read again; true
    // when none is in a backup stage, false also when they cannot be read.
    bool PortaoLivre();
    // The recovery of runs left unfinished (see above); true when it ran in
    // full.
    bool VerificaBackupsNaoConcluidos();
    // A run taken up by the recovery without counting an attempt: one the
    // stop cut short (due now) or one that was waiting in the queue when
    // its process ended (due at MomentoRetomada, RegraTentativa.h); waiting
    // again in its row, Tentativa as it was. True (a row whose save failed
    // is left to a later recovery, after an Erro line); a failure raises,
    // for the recovery to log and take the row up later.
    bool RetomaSemNovaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, TSQLConnection* pConexao);
    // The run's row saved, then the run queued for pMomento; a row that could
    // not be saved leaves the run to a later recovery, with an Erro line ("O
    // registro da " + pRegistro + " não foi gravado; ...").
    void GravaEEnfileira(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento, TProcessosBO& pProcessos,
                         const std::string& pRegistro);
    // What a schedule tick does before it takes the backup lock: the
    // recovery, then the manual runs left behind ended.
    void RetomaExecucoesOrfas();
    // Runs the desktop program started by hand, in a backup stage, with
    // that program no longer attached to the service database: each ends
    // failed (statuses of a failed run, the interruption in Observacao, an
    // Erro line, the failure notice), at once when the login sees every
    // attachment, else once its row stood unchanged for
    // LimiteManualSemMudanca (until then one Alerta line per run). Each run
    // is reserved in vManuais while a tick decides on it. Failures are
    // logged.
    void EncerraManuaisAbandonadas();
    // A duplicate attempt ends failed, with its notice; failures are logged.
    void EncerraDuplicada(TExecucaoBackup& pExecucao, TProcessosBO& pProcessos, TSQLConnection& pConexao);

    TAcessoTransferencia vTransferencia;
    TReservasOrigem vReservas;
    TVigiaManuais vManuais;
    TMarcasAgenda vMarcasAgenda;  // guarded by vTrava
};

}  // namespace tv
