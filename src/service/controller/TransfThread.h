#pragma once
// TTransfThread: the worker that carries one run through its transfer on a
// connection of its own: the upload (in parts when the settings ask for
// it), the confirmation of the whole archive at the cloud by its MD5, the
// pruning of the plan's old copies there (only once the new archive is
// confirmed: a refused join, a merge still running or any failure before
// the confirmation never costs an old copy), the registration, and the run
// concluded with the success notice and its work files removed. A failure
// goes back to the controller for another attempt, or back to the backup
// queue when the archive has vanished, or ends the run as failed with the
// failure notice. A transfer stopped by the service stop is left as its
// row shows it, for the next start.
//
// Made suspended by the queue manager (TTransfController) with the run and
// its controller; started at most once; its end handler is the
// controller's. See ThreadFila.h for what other threads may read.
#include <cstdint>
#include <memory>
#include <string>

#include "service/bo/TransferenciaBO.h"
#include "service/controller/ThreadFila.h"

namespace tv {

class TTransfController;
class TPlanoBackup;
class TProcessosBO;
class TQVXCloudBO;
class TSQLConnection;

class TTransfThread : public TThreadFila {
public:
    TTransfThread(std::shared_ptr<TExecucaoBackup> pExecucao, TTransfController& pControlador,
                  TAoTerminar pAoTerminar);

    // Progress of a single upload: logs every 1024 KB sent.
    void AtualizaProgressoSocket(TObject* pSender, TModoTrabalhoHttp pModo, int64_t pQuantidade);
    // Progress of an upload in parts: nothing to show.
    void AtualizaProgressoParte(int32_t pParte, int32_t pTotal);

protected:
    void Execute() override;

private:
    // Upload, confirmation, pruning and registration; true when the run was
    // concluded. A failed step leaves its text in vErro.
    bool Etapas(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem,
                TTransferenciaBO& pTransferencia);
    // The end of a failed attempt of a run with its plan.
    void Falhou(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem,
                TTransferenciaBO& pTransferencia, TPlanoBackup& pPlano);
    // Saves the run and publishes its status.
    void Registra(TProcessosBO& pProcessos);

    TTransfController& vControlador;
};

}  // namespace tv
