#pragma once
// TBackupThread: the worker that carries one backup run through its steps
// (the attempt's frame is TThreadFila's): the checks (the plan's company,
// the cloud service answering), gfix when the plan asks for it and nobody
// else is attached, gbak, the test restore, the zip and the encryption,
// saving each status change; then it hands the run to the transfer queue,
// which goes on with a copy (a hand-over that cannot reach the service
// database waits for it: the archive is kept). A failed attempt goes back
// to the controller for another one as the plan allows, or ends the run as
// failed with the failure notice; a database that gbak reports corrupt is
// never tried again. An attempt the service stop cut short (the worker's
// stop came, or the stop ended the tool it was running; the stop also ends
// the worker's calls to the cloud and its pauses) is no failure: its
// row goes back to waiting with TextoBackupInterrompido (TextosFila.h) and
// its attempts as they were, and the next start takes it up at once.
//
// Made suspended by the queue manager (TBackupController) with the run and
// its controller; started at most once; its end handler is the
// controller's, its stop the controller's. See ThreadFila.h for what other
// threads may read.
#include <cstdint>
#include <memory>
#include <string>

#include "service/controller/ThreadFila.h"

namespace tv {

class TBackupController;
class TProcessosBO;
class TQVXCloudBO;

class TBackupThread : public TThreadFila {
public:
    TBackupThread(std::shared_ptr<TExecucaoBackup> pExecucao, TBackupController& pControlador, TAoTerminar pAoTerminar);
    ~TBackupThread() override;

    // The zip's progress: kept when it changed, logged at every tenth.
    void AtualizaProgressoZip(const std::string& pItem, uint8_t pProgresso, bool& pAbortar);
    double PorcentagemProgressoZip() const { return vPorcentagemProgressoZip; }

protected:
    void Prepara(TSQLConnection& pConexao) override;
    bool Etapas(TSQLConnection& pConexao, TPlanoBackup& pPlano) override;
    bool Falhou(TSQLConnection& pConexao, TPlanoBackup& pPlano) override;
    bool Encerra(TSQLConnection& pConexao, const std::string& pMotivo) override;
    bool ExigePlanoAtivo() const override { return true; }
    void Devolve(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos) override;
    void Libera(TSQLConnection* pConexao) override;
    std::string Ids(const TExecucaoBackup& pExecucao) const override;
    bool InterrompidaPelaParada() const override;
    void RegistraInterrupcao(TSQLConnection& pConexao) override;

private:
    // gfix, gbak and the test restore, inside the reservation of the ERP
    // database; false when one failed.
    bool EstagioBackup(TPlanoBackup& pPlano);
    // Saves the run and publishes its status.
    void Registra();
    // Hands the finished archive's run to the transfer queue; while the
    // service database is out of reach, waits for it (until the stop) and
    // hands it again. False when the hand-over failed with the database
    // answering, or the stop came.
    bool EntregaATransferencia(TSQLConnection& pConexao);

    TBackupController& vControlador;
    std::unique_ptr<TQVXCloudBO> vQVXCloudBO;     // of the attempt
    std::unique_ptr<TProcessosBO> vProcessosBO;   // of the attempt, with vQVXCloudBO
    std::string vIdentificadorUnicoNome;          // the run's work identifier
    double vPorcentagemProgressoZip = 0;
    int32_t vPorcentagemProgressoZipAnterior = -1;
};

}  // namespace tv
