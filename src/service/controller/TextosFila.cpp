/*
 * Builds the texts the queues log and recognises runs that a service stop cut short. The overloads
 * taking a run forward to those taking ids, and the transfer prefix extends the backup one, so a
 * run reads alike in all of them. The two interruption tests compare stored text, which ties them
 * to the constants in the header.
 */
#include "service/controller/TextosFila.h"

#include "foundation/EnumBackup.h"

namespace tv {

std::string IdsBackup(int32_t pID_Backup, int32_t pID_Agendamento) {
    return "Backup ID: " + std::to_string(pID_Backup) + ". Agendamento ID: " + std::to_string(pID_Agendamento);
}

std::string IdsBackup(const TExecucaoBackup& pExecucao) {
    return IdsBackup(pExecucao.ID_Backup, pExecucao.ID_Agendamento);
}

std::string IdsTransferencia(int32_t pID_Backup, int32_t pID_Agendamento, int32_t pID_Destino) {
    return IdsBackup(pID_Backup, pID_Agendamento) + ". Destino ID: " + std::to_string(pID_Destino);
}

std::string IdsTransferencia(const TExecucaoBackup& pExecucao) {
    return IdsTransferencia(pExecucao.ID_Backup, pExecucao.ID_Agendamento, pExecucao.ID_Destino);
}

std::string DescricaoSituacao(const TThreadFila::TSituacao& pSituacao) {
    // Works on a published snapshot, not on the live run. With both texts empty the line still
    // ends in " / ".
    return "Status: " + RetornaDescricaoStatusExecucao(pSituacao.Status) +
           ". Status_Transf: " + RetornaDescricaoStatusTransferencia(pSituacao.Status_Transf) +
           ". Observação/Erro: " + pSituacao.Observacao + " / " + pSituacao.Erro;
}

// In this format "mm" is the month and "nn" the minutes.
std::string DataHoraFila(TDateTime pValor) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", pValor); }

std::string TextoPlanoExcluido(int32_t pID_Backup) {
    // Only the id is given, as a deleted plan has no description left to read.
    return "O plano de backup ID " + std::to_string(pID_Backup) +
           " não existe mais (foi excluído); a execução foi encerrada sem nova tentativa.";
}

std::string TextoPlanoInativo(const TPlanoBackup& pPlano) {
    return "O plano de backup " + pPlano.Descricao + " (ID " + std::to_string(pPlano.ID) +
           ") está desativado; a execução foi encerrada sem nova tentativa.";
}

bool BackupInterrompidoPelaParada(const TExecucaoBackup& pExecucao) {
    // Status alone would also match an ordinary queued run. The text must match exactly, so
    // rewording the constant makes rows already stored with the old wording go unrecognised.
    return pExecucao.Status == TStatusExecucao::seAdicionado && pExecucao.Observacao == TextoBackupInterrompido;
}

bool TransferenciaInterrompidaPelaParada(const TExecucaoBackup& pExecucao) {
    return pExecucao.Status == TStatusExecucao::seFilaTransferencia &&
           pExecucao.Observacao == TextoTransferenciaInterrompida;
}

}  // namespace tv
