#pragma once
// The end of a run that failed for good, the same whatever ended it: the
// backup worker or the transfer worker with no attempt left, a duplicate
// attempt, the recovery refusing another attempt, a plan gone or paused,
// a manual run its program left behind. Each sends the failure notice,
// mirrors the failed status to the cloud (through the save) and removes the
// run's work files that carry the ERP data in clear, so no failure is silent
// and no readable copy of the ERP data is left behind in the work folder.
//
// The caller sets the run's final statuses and Observacao; this saves the
// run (TProcessosBO::RegistraExecucaoBackup), resets the failure
// acknowledgement (a failure there is logged at Erro and never keeps the
// notice from going), sends the failure notice and deletes the run's work
// files in the work folder (known by its archive name or by its plan's
// UniqueID and its start, see LimpezaTrabalho.h): the .FBK, the scratch
// restore database, the zip, a file still being written and upload parts.
// The encrypted archive (.qvx, the day's one finished copy) and the tools'
// capture files (the diagnosis of the failure) stay for the daily clean-up,
// which removes them once they were last written before today. A run whose
// row could not be written is not over: nothing more is done (an Erro line
// says so), and the caller, or the recovery going by the row, ends it again.
//
// Plain function; the business object and the connection are the caller's
// and belong to its thread.
namespace tv {

class TExecucaoBackup;
class TProcessosBO;
class TSQLConnection;
class TObject;

// Never raises; failures are logged with pAutor as the logging object.
// True when the run's row was written.
bool EncerraExecucaoComFalha(const TObject* pAutor, TExecucaoBackup& pExecucao, TProcessosBO& pProcessos,
                             TSQLConnection& pConexao);

}  // namespace tv
