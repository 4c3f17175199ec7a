#pragma once
// TTransfThread: the worker that carries one run through its transfer (the
// attempt's frame is TThreadFila's): the upload (in parts when the settings
// ask for it; none on another attempt of a run whose archive the cloud
// already holds whole), the confirmation of the whole archive at the cloud
// by its MD5, the pruning of the plan's old copies there (only once the new
// archive is confirmed: a refused join, a merge still running or any
// failure before the confirmation never costs an old copy), the
// registration, and the run concluded with the success notice and its work
// files removed. A failure goes back to the controller for another attempt,
// or back to the backup queue when the archive has vanished, or ends the
// run as failed with the failure notice. An attempt the service stop cut
// short (its upload ended by the stop, or the stop came while it confirmed
// or registered) is no failure: its row goes back to the transfer queue
// with TextoTransferenciaInterrompida (TextosFila.h), its attempts and its
// upload's progress as they were, and the next start takes it up at once.
// A run tried before (another attempt, or one taken up after the stop) asks
// the cloud first whether it holds the archive whole; a check the cloud
// leaves unanswered sends nothing again (the attempt then fails with it).
//
// Made suspended by the queue manager (TTransfController) with the run and
// its controller; started at most once; its end handler is the
// controller's, its stop the controller's (an upload in flight, every call
// of its cloud rules and every pause end with it). See ThreadFila.h for
// what other threads may read.
#include <cstdint>
#include <memory>
#include <string>

#include "service/bo/TransferenciaBO.h"
#include "service/controller/ThreadFila.h"

namespace tv {

class TTransfController;
class TProcessosBO;
class TQVXCloudBO;

class TTransfThread : public TThreadFila {
public:
    TTransfThread(std::shared_ptr<TExecucaoBackup> pExecucao, TTransfController& pControlador,
                  TAoTerminar pAoTerminar);
    ~TTransfThread() override;

    // Progress of a single upload: logs every 1024 KB sent.
    void AtualizaProgressoSocket(TObject* pSender, TModoTrabalhoHttp pModo, int64_t pQuantidade);
    // Progress of an upload in parts: nothing to show.
    void AtualizaProgressoParte(int32_t pParte, int32_t pTotal);

protected:
    void Prepara(TSQLConnection& pConexao) override;
    bool Etapas(TSQLConnection& pConexao, TPlanoBackup& pPlano) override;
    bool Falhou(TSQLConnection& pConexao, TPlanoBackup& pPlano) override;
    bool Encerra(TSQLConnection& pConexao, const std::string& pMotivo) override;
    bool ExigePlanoAtivo() const override { return false; }
    void Devolve(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos) override;
    void Libera(TSQLConnection* pConexao) override;
    std::string Ids(const TExecucaoBackup& pExecucao) const override;
    void RegistraInterrupcao(TSQLConnection& pConexao) override;

private:
    // Saves the run and publishes its status.
    void Registra();
    // For a run tried before (Tentativa above 0, or taken up after the stop
    // cut its transfer short): whether the cloud already holds its archive
    // whole, same name, same MD5 as the work folder's (an earlier attempt
    // ended after the upload, at the registration say); the attempt then
    // goes on from the confirmation and sends nothing again. Ausente for a
    // run not tried before. A check the cloud leaves unanswered is asked
    // again after a pause (TTransferenciaBO::PresencaNaNuvem).
    TPresencaNuvem ConfirmadoEmTentativaAnterior();

    TTransfController& vControlador;
    std::unique_ptr<TQVXCloudBO> vQVXCloudBO;            // of the attempt
    std::unique_ptr<TProcessosBO> vProcessosBO;          // of the attempt, with vQVXCloudBO
    std::unique_ptr<TTransferenciaBO> vTransferenciaBO;  // of the attempt, with vQVXCloudBO
    bool vFalhaApurada = false;                          // vErro holds the whole failure text
};

}  // namespace tv
