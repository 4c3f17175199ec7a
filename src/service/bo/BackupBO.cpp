/*
 * Reads backup plans and their runs through data-access objects that share the caller's
 * connection, and reduces a run's two statuses to one small code. That code is written to the
 * plan's own database over a separate connection, which is made, used and closed within the call.
 * Overloads that take an id load the plan or query by the id, and those without a moment pass
 * Now() on. Failures of the write-back and of the list reads end here; those of the other queries
 * travel up to the caller.
 */
#include "service/bo/BackupBO.h"

#include "foundation/Conexao.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"
#include "service/bo/EnvioEmailBO.h"

namespace tv {

namespace {

constexpr int64_t MilissegundosPorHora = 3600000;
// The write-back's failures of a plan, said once a spell (FalhasRepetidas.h).
const char* const CausaStatusOrigem = "status no banco de origem";

std::string Id(int32_t pID) { return std::to_string(pID); }

// The write-back's own connection to the plan's ERP database: a clone of the
// caller's (open when that one is) or a new one with the plan's login. It
// does not wait on locks: a transaction of the ERP holding the PARADIV row
// would hold the write, and each status tick after it, for as long as it
// lasted; the write fails at once instead, and a later tick writes.
std::unique_ptr<TSQLConnection> ConexaoSemEsperarBloqueios(const TPlanoBackup& pBackup, TSQLConnection* pDada) {
    if (!pDada) {
        TParametrosConexao login = pBackup.LoginOrigem();
        login.WaitOnLocks = false;
        // The write-back reports a failure itself through FalhasRepetidas, so the connection is
        // asked not to record it as well.
        return TConexao::get().CreateConnection(login, TRegistroFalha::Nunca);
    }
    // Works on a copy of the parameters, so the caller's connection keeps its own lock setting.
    TParametrosConexao parametros = pDada->Params();
    parametros.WaitOnLocks = false;
    auto conexao = std::make_unique<TSQLConnection>(std::move(parametros));
    if (pDada->Connected()) conexao->Open();
    return conexao;
}

}  // namespace

// The three data-access objects get the same raw pointer, so the connection must outlive this
// object. The null check comes first so that none of them is built on a null pointer.
TBackupBO::TBackupBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar o BackupBO.\rMotivo: É necessário inforamr uma conexão com o banco de dados!");
    vBackupDAO = std::make_unique<TPlanoBackupDAO>(pConexao);
    vAgendamentoDAO = std::make_unique<TAgendamentoDAO>(pConexao);
    vExecucaoDAO = std::make_unique<TExecucaoBackupDAO>(pConexao);
}

TBackupBO::~TBackupBO() = default;

std::unique_ptr<TPlanoBackup> TBackupBO::RetornaBackup(int32_t pID_Backup) {
    return vBackupDAO->Retorna(" ID = " + Id(pID_Backup));
}

std::unique_ptr<TPlanoBackup> TBackupBO::RetornaBackup(const std::string& pUniqueID) {
    // The unique id is free text and goes in as a bound parameter. The conditions joined by hand
    // in this class take only integers, through Id().
    return vBackupDAO->Retorna(TCondicao(" UNIQUEID = :PUNIQUEID").Parametro("PUNIQUEID", pUniqueID));
}

std::unique_ptr<TListaObjetos<TPlanoBackup>> TBackupBO::RetornaLista(const TCondicao& pCondicao) {
    try {
        return vBackupDAO->RetornaLista(pCondicao);
    } catch (const std::exception&) {
        // The data access has logged it; a caller walking the plans sees none.
        return nullptr;
    }
}

std::unique_ptr<TListaObjetos<TPlanoBackup>> TBackupBO::RetornaListaObjetos(const TCondicao& pCondicao) {
    return RetornaLista(pCondicao);
}

TDateTime TBackupBO::RetornaDataProximoBackup(const TPlanoBackup* pBackup, bool pVerificaFeriado) {
    return RetornaDataProximoBackup(pBackup, pVerificaFeriado, Now());
}

TDateTime TBackupBO::RetornaDataProximoBackupID(int32_t pID, bool pVerificaFeriado, TDateTime pAgora) {
    auto planos = RetornaLista(" ATIVO = 1 and ID = " + Id(pID) + " ");
    // RetornaLista gives null for a failed query too, so 0 here can mean a database failure as
    // well as no active plan.
    if (!planos || planos->empty()) return 0;
    TDateTime resultado = RetornaDataProximoBackup(planos->front().get(), pVerificaFeriado, pAgora);
    for (std::size_t i = 1; i < planos->size(); ++i) {
        const TDateTime data = RetornaDataProximoBackup((*planos)[i].get(), pVerificaFeriado, pAgora);
        // A date that is not after pAgora is passed over, so the 0 of a plan without a schedule
        // cannot win as the smallest. With pAgora on Monday, a result so far of Wednesday and a
        // date of Tuesday, Tuesday is kept.
        if (data > pAgora && data < resultado) resultado = data;
    }
    return resultado;
}

TDateTime TBackupBO::RetornaDataProximoBackupID(int32_t pID, bool pVerificaFeriado) {
    return RetornaDataProximoBackupID(pID, pVerificaFeriado, Now());
}

TDateTime TBackupBO::RetornaDataUltimoBackup(const TPlanoBackup* pBackup) {
    if (!pBackup) return 0;
    // A run counts only when both its execution and its transfer are complete. The descending
    // order puts the latest end first, and that is the row used.
    auto execucao = vExecucaoDAO->Retorna(" ID_BACKUP = " + Id(pBackup->ID) + " AND " + " STATUS = 7 AND " +
                                          " STATUS_TRANSF = 3 " + " ORDER BY DATA_CONCLUSAO DESC");
    return execucao ? execucao->Conclusao : 0;
}

int32_t TBackupBO::RetornaStatusBackup(int32_t pID_Backup) {
    if (pID_Backup == 0) return 0;
    // An older unfinished run outranks a newer finished one: with run 10 at status 4 and run 11 at
    // status 7, run 10 gives the code. The second query, over runs of any status, is made only
    // when this one finds nothing.
    auto execucao = vExecucaoDAO->Retorna(" ID_BACKUP = " + Id(pID_Backup) + " AND " +
                                          " STATUS IN (1, 2, 3, 4, 5, 8) " + " ORDER BY ID DESC ");
    if (!execucao) execucao = vExecucaoDAO->Retorna(" ID_BACKUP = " + Id(pID_Backup) + " ORDER BY ID DESC ");
    if (!execucao) return 0;
    return ConverteStatusBackupEmStatusResumidoBackup(execucao->Status, execucao->Status_Transf);
}

int32_t TBackupBO::RetornaStatusBackup(const TPlanoBackup* pBackup) {
    return pBackup ? RetornaStatusBackup(pBackup->ID) : 0;
}

int32_t TBackupBO::ConverteStatusBackupEmStatusResumidoBackup(TStatusExecucao pStatusExecucaoBackup,
                                                              TStatusTransferencia pStatusTransferencia) {
    using SE = TStatusExecucao;
    using ST = TStatusTransferencia;
    // The order of the tests decides. An error on either side comes before the transfer tests, so
    // seFilaTransferencia with stErro gives 2, not 3. Codes 3 and 4 need both statuses to match:
    // seTransferencia with stAdicionado falls through to 6. seAdicionado gives 5 whatever the
    // transfer status, except stErro.
    if (pStatusExecucaoBackup == SE::seConcluido && pStatusTransferencia == ST::stConcluido) return 1;
    if (pStatusExecucaoBackup == SE::seErro || pStatusTransferencia == ST::stErro) return 2;
    if (pStatusExecucaoBackup == SE::seFilaTransferencia && pStatusTransferencia == ST::stAdicionado) return 3;
    if (pStatusExecucaoBackup == SE::seTransferencia && pStatusTransferencia == ST::stEmTransferencia) return 4;
    if (pStatusExecucaoBackup == SE::seAdicionado) return 5;
    return 6;
}

bool TBackupBO::AtualizaStatusBackupNoBancoDeOrigem(const TPlanoBackup* pBackup, TStatusExecucao pStatusExecucaoBackup,
                                                    TStatusTransferencia pStatusTransferencia,
                                                    TSQLConnection* pConexaoBancoOrigem) {
    // This return leaves vUltimoErro as it was: only the catch below sets it, and a later success
    // does not clear it. Read it only after a false that came from a real attempt.
    if (!pBackup || AparaBrancos(pBackup->Origem).empty()) return false;
    // Declared outside the try so that the catch can still close it.
    std::unique_ptr<TSQLConnection> conexao;
    try {
        conexao = ConexaoSemEsperarBloqueios(*pBackup, pConexaoBancoOrigem);
        if (!conexao) throw Exception("Nenhuma conexão com o banco de origem.");
        // One null status is enough to ignore the other and look the code up in the service
        // database. That query runs inside the try, so its failure is also reported as a failed
        // write-back.
        const int32_t codigo =
            pStatusExecucaoBackup != TStatusExecucao::seNull && pStatusTransferencia != TStatusTransferencia::stNull
                ? ConverteStatusBackupEmStatusResumidoBackup(pStatusExecucaoBackup, pStatusTransferencia)
                : RetornaStatusBackup(pBackup->ID);
        LogArquivo().Info(this, "Atualizando status backup no banco de origem. Backup ID: " + Id(pBackup->ID) +
                                    " Origem: " + pBackup->Origem +
                                    " Cód. Status Resumido Backup: " + std::to_string(codigo));
        // The data-access object belongs to the service connection, but this write goes to the
        // connection passed here.
        vExecucaoDAO->GravaStatusBackupNoBancoDeOrigem(codigo, conexao.get());
        conexao->Close();
        // Reached only when the write and the close raised nothing, so the spell of failures is
        // not declared over too early.
        FalhasRepetidas().Cessou(this, pBackup->ID, CausaStatusOrigem,
                                 "O status do backup voltou a ser atualizado no banco de origem. Backup ID: " +
                                     Id(pBackup->ID) + " Origem: " + pBackup->Origem);
        return true;
    } catch (const std::exception& E) {
        vUltimoErro = "Ocorreu um erro ao tentar atualizar o status do backup no banco de origem. Motivo: " +
                      std::string(E.what());
        // Takes the same plan id and cause as the Cessou call above, so that both speak of the
        // same spell.
        FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, pBackup->ID, CausaStatusOrigem, vUltimoErro);
        // Still null when making the connection was itself what failed.
        if (conexao) conexao->Close();
        return false;
    }
}

bool TBackupBO::AtualizaStatusBackupNoBancoDeOrigem(int32_t pID_Backup, TStatusExecucao pStatusExecucaoBackup,
                                                    TStatusTransferencia pStatusTransferencia,
                                                    TSQLConnection* pConexaoBancoOrigem) {
    if (pID_Backup == 0) return false;
    // This read is outside the other overload's try: a database failure here reaches the caller
    // instead of giving false.
    auto plano = RetornaBackup(pID_Backup);
    return plano && AtualizaStatusBackupNoBancoDeOrigem(plano.get(), pStatusExecucaoBackup, pStatusTransferencia,
                                                        pConexaoBancoOrigem);
}

bool TBackupBO::EnviaEmailAvisoBkp(int32_t pID_Backup, TDateTime pAgora) {
    auto plano = RetornaBackup(pID_Backup);
    // Decided before the connection is made, so a plan without the alert costs one query.
    if (!plano || !plano->AlertaInicio) return false;
    auto conexao = TConexao::get().CreateConnection();
    // Holds a raw pointer to the connection; being declared after it, it is destroyed first.
    TEnvioEmailBO email(conexao.get());
    // The start is taken as one hour after pAgora and is not read from the schedule, so the call
    // must be made an hour ahead. Only the time is shown: a pAgora of 23:30 gives "00:30".
    const TDateTime inicio = MillisecondsToDateTime(DateTimeToMilliseconds(pAgora) + MilissegundosPorHora);
    const bool enviado = email.EnvioEmailNotificacao(
        plano->EmpresaID,
        "O backup " + plano->Descricao + " será iniciado dentro de uma hora, as " + FormatDateTime("hh:nn", inicio),
        plano->UniqueID);
    conexao->Close();
    return enviado;
}

bool TBackupBO::EnviaEmailAvisoBkp(int32_t pID_Backup) { return EnviaEmailAvisoBkp(pID_Backup, Now()); }

}  // namespace tv
