#pragma once
// Pieces of the queues' log texts that both sides write the same way.
//
// State-free; any thread may call these.
#include <cstdint>
#include <string>

#include "data/model/BackupExecucao.h"
#include "platform/DateTime.h"
#include "service/controller/ThreadFila.h"

namespace tv {

// "Backup ID: <plan>. Agendamento ID: <entry>"
std::string IdsBackup(int32_t pID_Backup, int32_t pID_Agendamento);
std::string IdsBackup(const TExecucaoBackup& pExecucao);
// The same followed by ". Destino ID: <destination>"
std::string IdsTransferencia(int32_t pID_Backup, int32_t pID_Agendamento, int32_t pID_Destino);
std::string IdsTransferencia(const TExecucaoBackup& pExecucao);
// "Status: <status>. Status_Transf: <transfer status>. Observação/Erro:
// <Observacao> / <the worker's failure text>", display texts.
std::string DescricaoSituacao(const TThreadFila::TSituacao& pSituacao);
// A date and time as the log lines show them: "dd/mm/yyyy hh:nn:ss".
std::string DataHoraFila(TDateTime pValor);
// Why a run ends without another attempt: its plan was deleted, or paused,
// since the run was made.
std::string TextoPlanoExcluido(int32_t pID_Backup);
std::string TextoPlanoInativo(const TPlanoBackup& pPlano);

// The Observacao of a backup run whose attempt the service's own stop cut
// short, in its row (status seAdicionado) until the next start takes it up
// at once, with its attempts counted as they were. A run in a backup stage
// when the process ended any other way (killed, crashed) keeps that stage
// in its row, and the next start counts the attempt.
inline constexpr const char* TextoBackupInterrompido =
    "Backup interrompido pela parada do serviço; será retomado no próximo início.";
// Whether a row shows a run so cut short.
bool BackupInterrompidoPelaParada(const TExecucaoBackup& pExecucao);

// The same for a transfer the stop cut short (in its upload, its
// confirmation or its registration): the row waits in the transfer queue
// (seFilaTransferencia / stAdicionado) with its attempts and its upload's
// progress as they were, and the next start takes it up at once, looking
// first at what the cloud already holds of it.
inline constexpr const char* TextoTransferenciaInterrompida =
    "Transferência interrompida pela parada do serviço; será retomada no próximo início.";
bool TransferenciaInterrompidaPelaParada(const TExecucaoBackup& pExecucao);

}  // namespace tv
