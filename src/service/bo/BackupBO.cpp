#include "service/bo/BackupBO.h"

#include "platform/Excecao.h"
#include "platform/Relogio.h"

namespace tv {

TBackupBO::TBackupBO(TSQLConnection* pConexao) : vConexao(pConexao) {
    if (!pConexao)
        throw Exception(
            "Não foi possível criar o BackupBO.\rMotivo: É necessário inforamr uma conexão com o banco de dados!");
    vBackupDAO = std::make_unique<TPlanoBackupDAO>(pConexao);
    vAgendamentoDAO = std::make_unique<TAgendamentoDAO>(pConexao);
    vExecucaoDAO = std::make_unique<TExecucaoBackupDAO>(pConexao);
}

TBackupBO::~TBackupBO() = default;

std::unique_ptr<TPlanoBackup> TBackupBO::RetornaBackup(int32_t) { return nullptr; }
std::unique_ptr<TPlanoBackup> TBackupBO::RetornaBackup(const std::string&) { return nullptr; }
std::unique_ptr<TListaObjetos<TPlanoBackup>> TBackupBO::RetornaLista(const TCondicao&) { return nullptr; }
std::unique_ptr<TListaObjetos<TPlanoBackup>> TBackupBO::RetornaListaObjetos(const TCondicao&) { return nullptr; }
TDateTime TBackupBO::RetornaDataProximoBackup(const TPlanoBackup*, bool, TDateTime) { return 0; }
TDateTime TBackupBO::RetornaDataProximoBackup(const TPlanoBackup* pBackup, bool pVerificaFeriado) {
    return RetornaDataProximoBackup(pBackup, pVerificaFeriado, Now());
}
TDateTime TBackupBO::RetornaDataProximoBackupID(int32_t, bool, TDateTime) { return 0; }
TDateTime TBackupBO::RetornaDataProximoBackupID(int32_t pID, bool pVerificaFeriado) {
    return RetornaDataProximoBackupID(pID, pVerificaFeriado, Now());
}
TDateTime TBackupBO::RetornaDataUltimoBackup(const TPlanoBackup*) { return 0; }
int32_t TBackupBO::RetornaStatusBackup(int32_t) { return 0; }
int32_t TBackupBO::RetornaStatusBackup(const TPlanoBackup*) { return 0; }
int32_t TBackupBO::ConverteStatusBackupEmStatusResumidoBackup(TStatusExecucao, TStatusTransferencia) { return 6; }
bool TBackupBO::AtualizaStatusBackupNoBancoDeOrigem(const TPlanoBackup*, TStatusExecucao, TStatusTransferencia,
                                                     TSQLConnection*) {
    return false;
}
bool TBackupBO::AtualizaStatusBackupNoBancoDeOrigem(int32_t, TStatusExecucao, TStatusTransferencia,
                                                     TSQLConnection*) {
    return false;
}
bool TBackupBO::EnviaEmailAvisoBkp(int32_t, TDateTime) { return false; }
bool TBackupBO::EnviaEmailAvisoBkp(int32_t pID_Backup) { return EnviaEmailAvisoBkp(pID_Backup, Now()); }

}  // namespace tv
