#pragma once
// TBackupBO: the rules of a backup plan as a whole: reading plans, the date
// of a plan's next run from its weekly and monthly schedule entries (with or
// without holidays), the end of its last complete run, the summary status of
// its latest run and the write-back of that code into the plan's own ERP
// database (PARADIV), and the notice sent one hour before a plan runs.
//
// Summary status (StatusResumidoBackup) of a run, in this order:
//   1 concluded (seConcluido, stConcluido)    2 error (seErro or stErro)
//   3 waiting for transfer (seFilaTransferencia, stAdicionado)
//   4 transferring (seTransferencia, stEmTransferencia)
//   5 queued (seAdicionado)                   6 anything else
//   0 the plan has no run.
//
// Time: every rule that depends on the current moment takes it as pAgora,
// so that one tick decides on one moment; the overloads without it read the
// process clock (platform/Relogio.h).
//
// Failures: the list reads swallow query failures and give null; the
// write-back logs at Erro, keeps the reason in UltimoErro and gives false
// (one unreachable ERP database never stops the others); a plan's write-back
// failing tick after tick is logged once, then at most once an hour, and
// once more when it writes again (FalhasRepetidas.h); the other reads let
// database failures reach the caller.
//
// Ownership: made per operation on the caller's service-database
// connection (not owned); owns its three DAOs. Plans it returns are the
// caller's. Used by one thread.
#include <cstdint>
#include <memory>
#include <string>

#include "data/dao/AgendamentoDAO.h"
#include "data/dao/ExecucaoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Objeto.h"

namespace tv {

class TSQLConnection;

class TBackupBO : public TObject {
public:
    // Raises "Não foi possível criar o BackupBO.\rMotivo: É necessário
    // inforamr uma conexão com o banco de dados!" for a null connection.
    explicit TBackupBO(TSQLConnection* pConexao);
    ~TBackupBO() override;

    // The plan with that id, or with that unique id; null when absent.
    std::unique_ptr<TPlanoBackup> RetornaBackup(int32_t pID_Backup);
    std::unique_ptr<TPlanoBackup> RetornaBackup(const std::string& pUniqueID);
    // Plans matching the condition; null when none or when the query fails
    // (the failure is logged by the data access and swallowed here).
    std::unique_ptr<TListaObjetos<TPlanoBackup>> RetornaLista(const TCondicao& pCondicao);
    std::unique_ptr<TListaObjetos<TPlanoBackup>> RetornaListaObjetos(const TCondicao& pCondicao);

    // The plan's next run as seen at pAgora: the earlier of its next weekly
    // and next monthly entry (the weekly one on a tie; a monthly date of next
    // year counts too), moved past holidays when pVerificaFeriado; 0 when the
    // plan has no schedule entry (or for null). An entry whose HORARIO is
    // blank or not a time of day is passed over as the scheduler passes it
    // over (TAgendamentoDAO): never due, never the next run.
    TDateTime RetornaDataProximoBackup(const TPlanoBackup* pBackup, bool pVerificaFeriado, TDateTime pAgora);
    TDateTime RetornaDataProximoBackup(const TPlanoBackup* pBackup, bool pVerificaFeriado);
    // The same for the active plan with that id; 0 when there is none.
    TDateTime RetornaDataProximoBackupID(int32_t pID, bool pVerificaFeriado, TDateTime pAgora);
    TDateTime RetornaDataProximoBackupID(int32_t pID, bool pVerificaFeriado);
    // End (Conclusao) of the plan's latest complete run (status 7, transfer
    // 3); 0 when none or for null.
    TDateTime RetornaDataUltimoBackup(const TPlanoBackup* pBackup);

    // Summary code of the plan's latest run: the newest unfinished run
    // first, else the newest run of any status; 0 for id 0, null or no run.
    int32_t RetornaStatusBackup(int32_t pID_Backup);
    int32_t RetornaStatusBackup(const TPlanoBackup* pBackup);
    static int32_t ConverteStatusBackupEmStatusResumidoBackup(TStatusExecucao pStatusExecucaoBackup,
                                                              TStatusTransferencia pStatusTransferencia);

    // Writes the summary code into the plan's ERP database (PARADIV row
    // "TIDEVAULT_STATUSBACKUP"): the conversion of the two statuses when
    // neither is null, else the code of the plan's latest run. On a clone of
    // pConexaoBancoOrigem when given, else on a new connection to the plan's
    // Origem with its login; closed before returning. The write does not
    // wait on locks: a row held by a transaction of the ERP fails it at once.
    // False for null or an empty origin, and, with the reason in UltimoErro,
    // when the database cannot be reached or written: "Ocorreu um erro ao
    // tentar atualizar o status do backup no banco de origem. Motivo: " +
    // the reason, at Erro, the first of a spell of such failures of the
    // plan and then at most once an hour; the first write after a spell
    // logs "O status do backup voltou a ser atualizado no banco de origem.
    // Backup ID: " + id + " Origem: " + origin at Info.
    bool AtualizaStatusBackupNoBancoDeOrigem(const TPlanoBackup* pBackup, TStatusExecucao pStatusExecucaoBackup,
                                             TStatusTransferencia pStatusTransferencia,
                                             TSQLConnection* pConexaoBancoOrigem);
    // The same for a plan id; false for id 0 or no such plan.
    bool AtualizaStatusBackupNoBancoDeOrigem(int32_t pID_Backup, TStatusExecucao pStatusExecucaoBackup,
                                             TStatusTransferencia pStatusTransferencia,
                                             TSQLConnection* pConexaoBancoOrigem);

    // The one-hour notice of a plan with AlertaInicio: "O backup <plan> será
    // iniciado dentro de uma hora, as <pAgora + 60 min as HH:NN>", sent as a
    // notification (TEnvioEmailBO) for the plan's company with its unique id;
    // the notification's result. False when the plan is missing or has no
    // start alert.
    bool EnviaEmailAvisoBkp(int32_t pID_Backup, TDateTime pAgora);
    bool EnviaEmailAvisoBkp(int32_t pID_Backup);

    // The reason of the last failed write-back.
    const std::string& UltimoErro() const { return vUltimoErro; }

private:
    TSQLConnection* vConexao;  // the caller's
    std::unique_ptr<TPlanoBackupDAO> vBackupDAO;
    std::unique_ptr<TAgendamentoDAO> vAgendamentoDAO;
    std::unique_ptr<TExecucaoBackupDAO> vExecucaoDAO;
    std::string vUltimoErro;
};

}  // namespace tv
