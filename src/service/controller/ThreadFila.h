#pragma once
// TThreadFila: what the backup worker (TBackupThread) and the transfer
// worker (TTransfThread) share: a worker of a queue that is made suspended,
// started at most once by its queue manager, carries one run on a joinable
// thread of its own, and tells its controller when it has ended.
//
// The run. The worker is made with the run it carries (shared ownership
// only in type: the run passes from the queue to the worker, which alone
// touches it once started, until it hands it on to a retry queue or to the
// transfer queue). What other threads may learn of it is fixed at creation
// (plan, schedule entry, destination and row ids) or published by the
// worker after each save as a copy (Situacao), so no tick reads a run that
// its worker is changing or has let go.
//
// One attempt, the same frame for both kinds of worker: a connection of
// its own to the service database and the business objects on it
// (Prepara); the run required, and its plan, read anew: a plan deleted
// since the run was made (or, for a backup, paused) ends the run failed at
// once (Encerra), without another attempt; the steps (Etapas); when they
// did not finish the worker's part, the end of a failed attempt (Falhou),
// unless the service stop cut it short (InterrompidaPelaParada), which is
// no failure: the kind records the interruption (RegistraInterrupcao) and
// the run waits for the next start; then the business objects released
// (Libera) and the connection closed. Failures raised anywhere are logged
// with the kind's own texts, never passed on; the stop raised by a step
// (EParada: a cloud call or a pause it ended) is no failure and is not
// logged as one.
//
// The service database out of reach (a restarted server, the attachment
// killed, the database shut down) never costs the run. At the start the
// worker waits for it; when the start keeps failing with the database
// answering (its plan cannot be read), the run goes back to its retry
// queue, its row as it was. When an attempt has failed, the attempt is
// ended only once the database answers again, as whether another attempt
// follows depends on the plan, and the outcome must reach the run's row,
// which the one-backup gate and the recovery go by (a row left in the
// backup stage would hold the gate shut). An end whose row could not be
// written is tried again a few times. Every wait tries again every few
// seconds, until the stop.
//
// Lifetime. Start creates the thread; the thread runs the attempt, then
// the end handler (the controller's), whose last act lets the controller
// join it; the object must outlive its thread, so the controller joins
// (Junta) before it frees a started worker (the destructor joins too, and
// so blocks until the thread has ended).
//
// Thread-safety: Start, Iniciado, the ids and Situacao may be called from
// any thread; Junta from any thread but the worker's own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "data/model/BackupExecucao.h"
#include "foundation/EnumBackup.h"
#include "platform/Objeto.h"
#include "platform/SinalParada.h"

namespace tv {

class TPlanoBackup;
class TSQLConnection;

class TThreadFila : public TObject {
public:
    // Called on the worker's thread once Execute has returned (or raised).
    using TAoTerminar = std::function<void(TThreadFila& pThread)>;

    // The run's status as its worker last published it.
    struct TSituacao {
        int32_t ID_Execucao = 0;  // the run's row; 0 once the worker let go of the run
        TStatusExecucao Status = TStatusExecucao::seNull;
        TStatusTransferencia Status_Transf = TStatusTransferencia::stNull;
        std::string Observacao;
        std::string Erro;  // the worker's failure text (vErro)
    };

    ~TThreadFila() override;
    TThreadFila(const TThreadFila&) = delete;
    TThreadFila& operator=(const TThreadFila&) = delete;

    // Starts the thread; later calls do nothing.
    void Start();
    bool Iniciado() const { return vIniciado.load(); }
    // Waits for the thread to end (nothing when it was never started).
    void Junta();

    int32_t ID_Backup() const { return vID_Backup; }
    int32_t ID_Agendamento() const { return vID_Agendamento; }
    int32_t ID_Destino() const { return vID_Destino; }
    int32_t ID_Execucao() const { return vID_Execucao; }
    TSituacao Situacao() const;

protected:
    // The log texts of a kind of worker.
    struct TTextos {
        std::string Nome;          // of the thread, for debuggers (at most 15 characters)
        std::string SemExecucao;   // vErro when there is no run
        std::string Excecao;       // before the text of a failure raised by the attempt
        std::string Interrompida;  // after the ids, when the service stop ended the attempt
        std::string Finally;       // before the text of a failure while finishing
    };

    // pParada: the stop of the worker's controller; it must outlive the worker.
    TThreadFila(std::shared_ptr<TExecucaoBackup> pExecucao, TAoTerminar pAoTerminar, TTextos pTextos,
                const TSinalParada& pParada);

    // The business objects of the attempt, on its connection.
    virtual void Prepara(TSQLConnection& pConexao) = 0;
    // The steps of the attempt; true when the worker's part of the run is
    // done (handed over, or concluded). A failed step leaves its text in
    // vErro (or in a business object's UltimoErro) and answers false.
    virtual bool Etapas(TSQLConnection& pConexao, TPlanoBackup& pPlano) = 0;
    // The end of a failed attempt of a run with its plan: another attempt,
    // or the failure with its notice. True when the run is placed (a queue
    // holds it, or its final row was written); false when its row could not
    // be written (the worker then tries again).
    virtual bool Falhou(TSQLConnection& pConexao, TPlanoBackup& pPlano) = 0;
    // The run ends failed at once, without another attempt, Observacao
    // pMotivo (its plan is gone or, for a backup, paused). True when its
    // final row was written.
    virtual bool Encerra(TSQLConnection& pConexao, const std::string& pMotivo) = 0;
    // Whether a paused plan ends the run (a backup: yes; a transfer of an
    // archive already made: no).
    virtual bool ExigePlanoAtivo() const = 0;
    // The run back to this kind's retry queue, due in pMinutos.
    virtual void Devolve(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos) = 0;
    // Releases the business objects (also after a failed Prepara);
    // pConexao, still open, is null when none was opened.
    virtual void Libera(TSQLConnection* pConexao) = 0;
    // The ids of the run as this kind's log lines show them.
    virtual std::string Ids(const TExecucaoBackup& pExecucao) const = 0;
    // Whether the service stop cut the attempt short (by default: the stop
    // of the worker's controller came).
    virtual bool InterrompidaPelaParada() const;
    // An attempt cut short by the stop: logs the kind's interruption line at
    // Info; a kind may keep more in the run's row, on pConexao (the
    // attempt's own, with the database answering when last asked).
    virtual void RegistraInterrupcao(TSQLConnection& pConexao);
    // Writes the run's row as it stands, by the DAO alone, without the
    // cloud's mirror: the stop does not wait on the cloud. A row that cannot
    // be written is logged; it then keeps the stage it showed, which the
    // next start takes for an attempt that ended with the process.
    void GravaInterrupcao(TSQLConnection& pConexao);

    const TSinalParada& Parada() const { return vParada; }

    // Copies the run's status, Observacao and vErro for Situacao; the
    // worker calls it after each change it saves.
    void PublicaSituacao();
    // Waits until the service database answers on pConexao (attached anew
    // when its attachment went), trying again every few seconds; false when
    // the stop came first.
    bool AguardaBancoServico(TSQLConnection& pConexao);

    // The run, touched only by the worker's thread once it has started.
    std::shared_ptr<TExecucaoBackup> vExecucaoBackup;
    std::string vErro;  // worker's thread only; published by PublicaSituacao

private:
    enum class TInicio {
        Pronto,   // connection, business objects and the plan read (which may be gone)
        Parado,   // the stop came first
        Falhou    // the start failed with the service database answering
    };

    void Corre();
    // One attempt (see above).
    void Execute();
    // The attempt's start (see above): the connection (pConexao made when
    // null), Prepara once (pPreparado), the plan read anew (pPlano, null
    // when it is gone).
    TInicio Inicia(std::unique_ptr<TSQLConnection>& pConexao, bool& pPreparado, TPlanoBackup*& pPlano);
    // The end of a failed attempt, tried again while its row cannot be
    // written.
    void EncerraFalha(TSQLConnection& pConexao, TPlanoBackup& pPlano);

    const int32_t vID_Backup;
    const int32_t vID_Agendamento;
    const int32_t vID_Destino;
    const int32_t vID_Execucao;
    const TTextos vTextos;
    const TSinalParada& vParada;
    TAoTerminar vAoTerminar;
    std::atomic<bool> vIniciado{false};
    std::mutex vTravaInicio;  // orders Start against Junta
    std::thread vThread;      // guarded by vTravaInicio
    mutable std::mutex vTravaSituacao;
    TSituacao vSituacao;  // guarded by vTravaSituacao
};

}  // namespace tv
