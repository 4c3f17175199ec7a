// Another attempt of a backup run: after a failure, back from the transfer
// side, after a restart (recovery; a run the stop cut short is taken up at
// once), and the end of a duplicate attempt.
#include <exception>
#include <memory>

#include "data/dao/ConexaoDados.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/EncerramentoFalha.h"
#include "service/controller/RegraTentativa.h"
#include "service/controller/TextosFila.h"

namespace tv {

void TBackupController::GravaEEnfileira(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento,
                                        TProcessosBO& pProcessos, const std::string& pRegistro) {
    // Saved before it is queued: once queued, the run is the queue's. A row
    // that still shows the run in a backup stage (or the stop's
    // interruption) would shut the one-backup gate on its own attempt:
    // unsaved, the run is not queued, and the recovery takes it up again
    // from its row at a later tick. Its mirror ends at the stop.
    pProcessos.DefineCancelamento(&Parada());
    if (!pProcessos.RegistraExecucaoBackup(pExecucao.get())) {
        LogArquivo().Erro(this, IdsBackup(*pExecucao) + ". O registro da " + pRegistro +
                                    " não foi gravado; a execução será retomada pela recuperação a partir do seu "
                                    "registro.");
        return;
    }
    AdicionaTentativa(std::move(pExecucao), pMomento);
}

bool TBackupController::AdicionaBackupFilaNaoConcluido(std::shared_ptr<TExecucaoBackup> pExecucao,
                                                       TSQLConnection* pConexao) {
    LogArquivo().Debug(this, "Verificando nota tentativa de execução do backup após ter falhado.");
    try {
        TExecucaoBackup& execucao = *pExecucao;
        const std::unique_ptr<TSQLConnection> conexao = ExigeConexaoPropria(pConexao);
        TProcessosBO processos(conexao.get());
        TPlanoBackup* plano = ConcedeTentativa(execucao, true);
        if (!plano) return false;
        plano->TempoTentativas = MinutosEntreTentativas(plano->TempoTentativas);
        const TDateTime momento = MomentoTentativa(Now(), plano->TempoTentativas);
        execucao.Status = TStatusExecucao::seAdicionado;
        execucao.Observacao = "Aguardando backup... Tentativa: " + std::to_string(execucao.Tentativa);
        execucao.HoraTentativa = HoraTentativaTexto(momento);
        LogArquivo().Info(this, IdsBackup(execucao) +
                                    ". Adicionado a fila de backups não concluídos para nova tentativa de execução." +
                                    " Hora tentativa: " + execucao.HoraTentativa);
        GravaEEnfileira(std::move(pExecucao), momento, processos, "nova tentativa");
        return true;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao verificar nova tentantiva de execução do processo de backup: ") +
                                    E.what());
        return false;
    }
}

bool TBackupController::RetornaBackupFilaNaoConcluido(std::shared_ptr<TExecucaoBackup> pBackupExecucao) {
    if (!pBackupExecucao) return false;
    TExecucaoBackup& execucao = *pBackupExecucao;
    // Reserved while its row says "queued" and no list here holds it yet.
    const TReserva reserva(*this, execucao.ID);
    if (!reserva && execucao.ID > 0) {
        LogArquivo().Info(this, IdsBackup(execucao) + ". Retorno de backup: a execução já está na fila de backups.");
        return true;  // held here already: never twice
    }
    int32_t minutos = 0;
    try {
        const TPlanoBackup* plano = execucao.Backup();
        minutos = plano ? plano->TempoTentativas : 0;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, IdsBackup(execucao) + ". Plano não lido; nova tentativa em um minuto. Motivo: " +
                                    E.what());
    }
    const TDateTime momento = MomentoTentativa(Now(), minutos);
    execucao.Status = TStatusExecucao::seAdicionado;
    execucao.Status_Transf = TStatusTransferencia::stNull;
    execucao.Observacao = "Arquivo de BKP não encontrado. Retornando ao processo inicial. Tentativa: " +
                          std::to_string(execucao.Tentativa);
    execucao.Retornado_Fila_Backup = true;
    execucao.HoraTentativa = HoraTentativaTexto(momento);
    // The run is queued whatever the save does: its row then still shows
    // it on the transfer side, which neither the gate nor the recovery here
    // go by, and the attempt's own saves bring the row along.
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico();
        TProcessosBO processos(conexao.get());
        processos.DefineCancelamento(&Parada());  // its mirror ends at the stop
        processos.RegistraExecucaoBackup(&execucao);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao retornar backup para a fila de backups não concluídos: ") +
                                    E.what());
    }
    LogArquivo().Info(this, IdsBackup(execucao) + ". Destino ID: " + std::to_string(execucao.ID_Destino) +
                                ". Retorno de backup: Inserido na fila de FilaBackup_NaoConcluidos." +
                                " Hora tentativa: " + execucao.HoraTentativa);
    AdicionaTentativa(std::move(pBackupExecucao), momento);
    return true;
}

bool TBackupController::VerificaBackupsNaoConcluidos() {
    // Runs the desktop program started by hand are its own: it may be
    // running them right now (see EncerraManuaisAbandonadas).
    return RecuperaExecucoes(
        " STATUS IN (1, 2, 3 ,4) AND COALESCE(BACKUP_MANUAL, 0) = 0 ",
        {"Não foi possível adicionar o backup na fila de backups não concluídos para nova tentativa. Motivo: ",
         "Ocorreu uma falha ao tentar ajustar o status da execução do backup não concluído inválido para novas "
         "tentativas. ",
         "Erro ao verificar backups não concluídos: ", "Os backups não concluídos voltaram a ser verificados."},
        [this](std::shared_ptr<TExecucaoBackup> pExecucao, TSQLConnection* pConexao) {
            // Only a run that was in a backup stage when its process ended
            // used an attempt; one still waiting in the queue (its attempts
            // counted when it was queued) had not started.
            if (pExecucao->Status == TStatusExecucao::seAdicionado)
                return RetomaSemNovaTentativa(std::move(pExecucao), pConexao);
            return AdicionaBackupFilaNaoConcluido(std::move(pExecucao), pConexao);
        },
        [](TExecucaoBackup& pExecucao) { pExecucao.Status = TStatusExecucao::seErro; });
}

bool TBackupController::RetomaSemNovaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao,
                                               TSQLConnection* pConexao) {
    TExecucaoBackup& execucao = *pExecucao;
    const std::unique_ptr<TSQLConnection> conexao = ExigeConexaoPropria(pConexao);
    TProcessosBO processos(conexao.get());
    const TDateTime momento =
        PreparaRetomada(execucao, BackupInterrompidoPelaParada(execucao),
                        {"Aguardando backup...", ". Backup interrompido pela parada do serviço retomado",
                         ". Backup que aguardava na fila retomado"});
    GravaEEnfileira(std::move(pExecucao), momento, processos, "retomada");
    return true;
}

void TBackupController::EncerraDuplicada(TExecucaoBackup& pExecucao, TProcessosBO& pProcessos,
                                         TSQLConnection& pConexao) {
    try {
        pExecucao.Status = TStatusExecucao::seErro;
        pExecucao.Observacao =
            "Foi identificado que já existe um backup com o mesmo ID em execução ou aguardando na fila para "
            "execução.";
        LogArquivo().Info(this, IdsBackup(pExecucao) + ". " + pExecucao.Observacao);
        EncerraExecucaoComFalha(this, pExecucao, pProcessos, pConexao);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha ao encerrar o backup duplicado: ") + E.what());
    }
}

}  // namespace tv
