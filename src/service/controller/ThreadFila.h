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
// Lifetime. Start creates the thread; the thread runs Execute, then the end
// handler (the controller's ThreadTerminate), whose last act lets the
// controller join it; the object must outlive its thread, so the
// controller joins (Junta) before it frees a started worker. The
// destructor of a started worker that was not joined ends the process
// (std::thread's rule): controllers never do that.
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

namespace tv {

class TThreadFila : public TObject {
public:
    // Called on the worker's thread once Execute has returned (or raised).
    using TAoTerminar = std::function<void(TThreadFila& pThread)>;

    // The run's status as its worker last published it.
    struct TSituacao {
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
    // pNome names the thread for debuggers (at most 15 characters).
    TThreadFila(std::shared_ptr<TExecucaoBackup> pExecucao, TAoTerminar pAoTerminar, std::string pNome);

    // The work, on the worker's thread. An exception that escapes is
    // logged at Erro.
    virtual void Execute() = 0;

    // Copies the run's status, Observacao and vErro for Situacao; the
    // worker calls it after each change it saves.
    void PublicaSituacao();

    // The run, touched only by the worker's thread once it has started.
    std::shared_ptr<TExecucaoBackup> vExecucaoBackup;
    std::string vErro;  // worker's thread only; published by PublicaSituacao

private:
    void Corre();

    const int32_t vID_Backup;
    const int32_t vID_Agendamento;
    const int32_t vID_Destino;
    const int32_t vID_Execucao;
    const std::string vNome;
    TAoTerminar vAoTerminar;
    std::atomic<bool> vIniciado{false};
    std::mutex vTravaInicio;  // orders Start against Junta
    std::thread vThread;      // guarded by vTravaInicio
    mutable std::mutex vTravaSituacao;
    TSituacao vSituacao;  // guarded by vTravaSituacao
};

}  // namespace tv
