#pragma once
// What the service host asks of the rest of the service: the start-time
// check of the Firebird server and update of the service database, the
// three ticks the timers start, the daily plan report, the cloud log of a
// failed update, and what the stop ends. The host decides when and in which
// order; these only do. TarefasSistema.h holds the system's; tests play
// them to drive the host under a fake clock.
//
// Thread-safety: the start-time and report operations run on the thread
// that calls the host; each tick runs on a thread of its own, and ticks of
// one kind may overlap (a tick never waits for an earlier one), so every
// operation must be safe to run while others run.
#include <chrono>
#include <optional>
#include <string>

#include "platform/SinalParada.h"

namespace tv {

class TTarefasServico {
public:
    virtual ~TTarefasServico() = default;

    // ---- Start ---------------------------------------------------------------
    virtual bool FirebirdRodando() = 0;
    // Whether the service database is behind the program's version. Raises
    // when it cannot be read.
    virtual bool BancoDesatualizado(const TSinalParada& pParada) = 0;
    // Brings the service database to the program's version; the joined error
    // texts when a step failed, none when the update is complete. Raises on
    // an unexpected failure.
    // Both wait on the database's locks for a bounded time only, and once
    // pParada is stopped (the service stop, from another thread) they stop
    // waiting at once and start nothing more. A check or update that the
    // stop cut short raises EParada (whatever failed in it failed for the
    // stop), leaving the rest for the next start.
    virtual std::optional<std::string> AtualizaBanco(const TSinalParada& pParada) = 0;
    // The cloud address of the service database's settings (URLQVXCLOUD);
    // "" when it is not set. Raises when it cannot be read.
    virtual std::string EnderecoNuvem() = 0;
    // Sends an event of the service to the cloud's log, status "ERRO".
    // Raises with the reason when it was not logged. Once pParada is stopped
    // nothing is sent, and a call in flight (its token request included)
    // ends within about a second: it raises an EParada, the stop's and no
    // failure of the record.
    virtual void RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao,
                                  const TSinalParada& pParada) = 0;

    // ---- Ticks and the daily report --------------------------------------------
    // Writes each active plan's summary status into its ERP database.
    virtual void AtualizaStatusBackup() = 0;
    // The schedule tick and the backup queue.
    virtual void VerificaFilaBackup() = 0;
    // The transfer queue.
    virtual void VerificaFilaTransferencia() = 0;
    // Reports the registered plans to the cloud, company by company. Raises
    // with the reason when the report failed. Once pParada is stopped (the
    // service stop) it sends nothing more: the report ends before its next
    // company, without raising.
    virtual void AtualizaBackupsCadastrados(const TSinalParada& pParada) = 0;

    // ---- Stop --------------------------------------------------------------------
    // Ends every gfix or gbak still running and refuses new ones for a while.
    virtual void FinalizaProcessosFilhos() = 0;
    // Tells the backup and transfer workers to stop and waits for them at
    // most pLimite; true when all ended.
    virtual bool ParaTrabalhadores(std::chrono::milliseconds pLimite) = 0;
};

}  // namespace tv
