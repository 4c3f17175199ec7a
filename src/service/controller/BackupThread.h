#pragma once
// TBackupThread: the worker that carries one backup run through its steps
// on a connection of its own: the checks (plan, company, the cloud service
// answering), gfix when the plan asks for it and nobody else is attached,
// gbak, the test restore, the zip and the encryption, saving each status
// change; then it hands the run to the transfer queue, which goes on with
// a copy. A failed attempt goes back to the controller for another one as
// the plan allows, or ends the run as failed with the failure notice; a
// database that gbak reports corrupt is never tried again. A run stopped by
// the service stop is left as its row shows it, for the next start.
//
// Made suspended by the queue manager (TBackupController) with the run and
// its controller; started at most once; its end handler is the
// controller's. The stop is the controller's (TBackupController::Parada).
// See ThreadFila.h for what other threads may read.
#include <cstdint>
#include <memory>
#include <string>

#include "service/controller/ThreadFila.h"

namespace tv {

class TBackupController;
class TEmpresa;
class TPlanoBackup;
class TProcessosBO;
class TQVXCloudBO;
class TSQLConnection;

class TBackupThread : public TThreadFila {
public:
    TBackupThread(std::shared_ptr<TExecucaoBackup> pExecucao, TBackupController& pControlador, TAoTerminar pAoTerminar);

    // The zip's progress: kept when it changed, logged at every tenth.
    void AtualizaProgressoZip(const std::string& pItem, uint8_t pProgresso, bool& pAbortar);
    double PorcentagemProgressoZip() const { return vPorcentagemProgressoZip; }

protected:
    void Execute() override;

private:
    // The steps of one attempt; true when the run was handed to the
    // transfer queue. A failed step leaves its text in vErro (or in the
    // step object's UltimoErro) and answers false.
    bool Etapas(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem);
    // The end of a failed attempt of a run with its plan: another attempt
    // or the failure, with its notice.
    void Falhou(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem, TPlanoBackup& pPlano);
    // Saves the run and publishes its status.
    void Registra(TProcessosBO& pProcessos);

    TBackupController& vControlador;
    std::string vIdentificadorUnicoNome;  // the run's work identifier
    double vPorcentagemProgressoZip = 0;
    int32_t vPorcentagemProgressoZipAnterior = -1;
};

}  // namespace tv
