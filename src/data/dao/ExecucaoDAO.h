#pragma once
// The records of what the service did: TExecucaoBackupDAO
// (BACKUPS_EXECUCAO), TExecucaoRestoreDAO (RESTORES_EXECUCAO) and
// TAtividadeDAO (ATIVIDADES).
//
// The two run DAOs insert with "RETURNING ID" and store the new ID in the
// run (failures reach the caller as raised); OBSERVACAO goes to its text
// blob with the characters WIN1252 lacks, and bytes that are not UTF-8, as
// "?". The activity DAO uses the generic insert; its OBSERVACAO is made
// valid the same way and then cut to 499 characters (so any bytes fit the
// column), and a text above 500 is logged whole, made valid, at Erro first.
//
// RetornaListaFirst, RetornaNumerosExecucoes and TAtividadeDAO's RetornaLista
// log a failure at Erro with the message alone and return what they had
// built. Thread rules: see GenericDAO.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dao/ColunasDAO.h"
#include "data/model/Atividade.h"
#include "data/model/BackupExecucao.h"
#include "data/model/RestoreExecucao.h"

namespace tv {

class TExecucaoBackupDAO : public TDAOEntidade<TExecucaoBackup> {
public:
    explicit TExecucaoBackupDAO(TSQLConnection* pConexao);

    // Writes the summary code of a plan's latest run into the ERP database
    // of that plan, on pConexaoBancoOrigem (not this DAO's connection): the
    // PARADIV row "TIDEVAULT_STATUSBACKUP", TIPO "I", updated or inserted.
    // False, after an Erro line, on any failure.
    bool AtualizaStatusBackupNoBancoDeOrigem(int32_t pStatusBackup, TSQLConnection* pConexaoBancoOrigem);
    // The same write, raising what the database raised, for a caller that
    // reports the failure in its own words.
    void GravaStatusBackupNoBancoDeOrigem(int32_t pStatusBackup, TSQLConnection* pConexaoBancoOrigem);
    // The run the scheduler made for entry pID_Agendamento of plan
    // pID_Backup with its start (DATA_INICIO) from pDe up to, not including,
    // pAte, whatever its status; the first by ID. Runs the desktop program
    // started by hand do not count. Database errors reach the caller.
    struct TExecucaoAgendada {
        int32_t ID = 0;
        TDateTime Inicio = 0;
    };
    std::optional<TExecucaoAgendada> ExecucaoDoAgendamento(int32_t pID_Backup, int32_t pID_Agendamento, TDateTime pDe,
                                                           TDateTime pAte);
    // True when the plan has more than one run. Raises "Entidade não
    // definida." without a table name; database errors reach the caller.
    bool PossuiExecucoes(int32_t pID_Backup);
    // The first pFirst rows matching; null when none.
    std::unique_ptr<TListaObjetos<TExecucaoBackup>> RetornaListaFirst(const TCondicao& pCondicao, int32_t pFirst);
    // TOTAL, CONCLUIDO (status 7, transfer 3), FALHA and MANUAL run counts of
    // the plan, as decimal texts; empty when the query gave no row.
    std::vector<std::string> RetornaNumerosExecucoes(int32_t pID_Backup);
};

class TExecucaoRestoreDAO : public TDAOEntidade<TExecucaoRestore> {
public:
    explicit TExecucaoRestoreDAO(TSQLConnection* pConexao);

    std::unique_ptr<TListaObjetos<TExecucaoRestore>> RetornaListaFirst(const TCondicao& pCondicao, int32_t pFirst);
    // TOTAL, CONCLUIDO and FALHA restore counts of the plan.
    std::vector<std::string> RetornaNumerosExecucoes(int32_t pID_Backup);
};

class TAtividadeDAO : public TDAOEntidade<TAtividadeModel> {
public:
    // Characters of ATIVIDADES.OBSERVACAO that are kept.
    static constexpr std::size_t TamanhoObservacao = 499;

    explicit TAtividadeDAO(TSQLConnection* pConexao);

    using TGenericDAO<TAtividadeModel>::RetornaLista;
    // The first pQuantidade rows (every row when below 1); null when none.
    std::unique_ptr<TListaObjetos<TAtividadeModel>> RetornaLista(const TCondicao& pCondicao, int32_t pQuantidade);

    bool PreencheParametros(TSQLQuery& pQry, const TAtividadeModel& pObjeto) override;
};

}  // namespace tv
