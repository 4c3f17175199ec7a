#pragma once
// TAtividadeBO: the activity rows of the runs (ATIVIDADES), through which
// the backup steps and the upload record the start, end or failure of each
// step. Made per operation on the caller's connection (not owned); used by
// one thread.
#include <cstdint>
#include <memory>
#include <string>

#include "data/dao/ExecucaoDAO.h"
#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Objeto.h"

namespace tv {

class TAtividadeBO : public TObject {
public:
    // Raises "Não foi possível criar o AtividadeBO.\rMotivo: É necessário
    // fornecer uma conexão com o banco de dados!" for a null connection.
    explicit TAtividadeBO(TSQLConnection* pConexao);

    // Inserts one row: the plan, the step's status ordinal, the action's
    // word ("" for taNull), the text (see TAtividadeDAO) and now. True; a
    // failed insert raises as the generic insert does.
    bool RegistraAtividade(int32_t pID_Backup, TStatusExecucao pStatus, TTipoAcao pAcao,
                           const std::string& pObservacao);

    // The plan's rows (the first pQuantidade when above 0); null when none.
    std::unique_ptr<TListaObjetos<TAtividadeModel>> RetornaAtividades(int32_t pBackupID, int32_t pQuantidade);
    // Rows filtered by plan (when above 0), by day range (from pDataIni's
    // day when above 0, to pDataFim's day unless pDataIni is later), by step
    // (unless seNull) and by action (unless taNull), newest first; null when
    // none.
    std::unique_ptr<TListaObjetos<TAtividadeModel>> RetornaAtividades(int32_t pBackupID, TDateTime pDataIni,
                                                                      TDateTime pDataFim, TStatusExecucao pTipoLog,
                                                                      TTipoAcao pAcao);
    // Display text of a step ordinal of an activity row.
    static std::string RetornaTipoAtividade(int32_t pTipo);

private:
    std::unique_ptr<TAtividadeDAO> vAtividadeDAO;
};

}  // namespace tv
