// Another attempt of a transfer: after a failure and after a restart
// (recovery; a run the stop cut short, or one still waiting in the queue,
// is taken up without counting an attempt).
#include <exception>
#include <filesystem>
#include <memory>

#include "data/SessaoBkp.h"
#include "data/dao/ConexaoDados.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/RegraTentativa.h"
#include "service/controller/TextosFila.h"
#include "service/controller/TransfController.h"

namespace tv {

namespace {

bool ArquivoPresente(const std::string& pCaminho) {
    std::error_code erro;
    return std::filesystem::is_regular_file(pCaminho, erro);
}

}  // namespace

bool TTransfController::ArquivoNaPasta(const TExecucaoBackup& pExecucao, TSQLConnection* pConexao) {
    return !pExecucao.NomeArquivo.empty() &&
           ArquivoPresente(TSessaoBkp::get().DiretorioTMP(pConexao) + pExecucao.NomeArquivo);
}

bool TTransfController::RetornaAoBackup(std::shared_ptr<TExecucaoBackup> pExecucao) {
    LogArquivo().Info(this, IdsTransferencia(*pExecucao) +
                                ". Arquivo de backup não encontrado. Retornando ao estágio inicial." +
                                " Hora tentativa: " + pExecucao->HoraTentativa);
    return vBackup().RetornaBackupFilaNaoConcluido(std::move(pExecucao));
}

void TTransfController::GravaEEnfileira(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento,
                                        TSQLConnection* pConexao, const std::string& pRegistro) {
    // Saved before it is queued: once queued, the run is the queue's.
    // Queued whatever the save does: the archive is ready, and the
    // attempt's own saves bring the row along.
    TProcessosBO processos(pConexao);
    processos.DefineCancelamento(&Parada());  // its mirror ends at the stop
    if (!processos.RegistraExecucaoBackup(pExecucao.get()))
        LogArquivo().Erro(this, IdsTransferencia(*pExecucao) + ". O registro da " + pRegistro +
                                    " não foi gravado; a transferência segue na fila.");
    AdicionaTentativa(std::move(pExecucao), pMomento);
}

bool TTransfController::AdicionaTransferenciaFilaNaoConcluida(std::shared_ptr<TExecucaoBackup> pExecucao,
                                                               TSQLConnection* pConexao) {
    LogArquivo().Debug(this,
                       "Verificando possibilidade de nota tentativa de execução de transferência do backup após ter "
                       "falhado.");
    try {
        TExecucaoBackup& execucao = *pExecucao;
        const std::unique_ptr<TSQLConnection> conexao = ExigeConexaoPropria(pConexao);
        TPlanoBackup* plano = ConcedeTentativa(execucao, false);
        if (!plano) return false;
        if (!ArquivoNaPasta(execucao, conexao.get())) return RetornaAoBackup(std::move(pExecucao));
        plano->TempoTentativas = MinutosEntreTentativas(plano->TempoTentativas);
        const TDateTime momento = MomentoTentativa(Now(), plano->TempoTentativas);
        execucao.Status = TStatusExecucao::seFilaTransferencia;
        execucao.Status_Transf = TStatusTransferencia::stAdicionado;
        execucao.Observacao = "Aguardando transferência... Tentativa: " + std::to_string(execucao.Tentativa);
        execucao.HoraTentativa = HoraTentativaTexto(momento);
        LogArquivo().Info(this, IdsTransferencia(execucao) +
                                    ". Adicionado a fila de trasnferências não concluídas para nova tentativa de "
                                    "execução." +
                                    " Hora tentativa: " + execucao.HoraTentativa);
        GravaEEnfileira(std::move(pExecucao), momento, conexao.get(), "nova tentativa");
        return true;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this,
                          std::string("Erro ao verificar nova tentantiva de execução do processo de transferência: ") +
                              E.what());
        return false;
    }
}

bool TTransfController::RetomaSemNovaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao,
                                               TSQLConnection* pConexao) {
    TExecucaoBackup& execucao = *pExecucao;
    const std::unique_ptr<TSQLConnection> conexao = ExigeConexaoPropria(pConexao);
    if (!ArquivoNaPasta(execucao, conexao.get())) return RetornaAoBackup(std::move(pExecucao));
    // One the stop cut short looks first at what the cloud holds of it.
    execucao.RetomadaAposParada = TransferenciaInterrompidaPelaParada(execucao);
    execucao.Status_Transf = TStatusTransferencia::stAdicionado;
    const TDateTime momento =
        PreparaRetomada(execucao, execucao.RetomadaAposParada,
                        {"Aguardando transferência...", ". Transferência interrompida pela parada do serviço retomada",
                         ". Transferência que aguardava na fila retomada"});
    GravaEEnfileira(std::move(pExecucao), momento, conexao.get(), "retomada");
    return true;
}

bool TTransfController::VerificaTransferenciasNaoConcluidas() {
    // Runs the desktop program started by hand are its own.
    return RecuperaExecucoes(
        " STATUS IN (5, 8) AND STATUS_TRANSF IN (1, 2) AND COALESCE(BACKUP_MANUAL, 0) = 0 ",
        {"Não foi possível adicionar o backup na fila de transferências não concluídas para nova tentativa. "
         "Motivo: ",
         "Ocorreu uma falha ao tentar ajustar o status da execução da transferência não concluído inválida para "
         "novas tentativas. ",
         "Erro ao verificar transferências não concluídas: ",
         "As transferências não concluídas voltaram a ser verificadas."},
        [this](std::shared_ptr<TExecucaoBackup> pExecucao, TSQLConnection* pConexao) {
            // Only a run that was being transferred when its process ended
            // used an attempt; one waiting in the queue (for its first
            // transfer, or its retry time: its attempts counted when it was
            // queued) had not started, and one the stop cut short is no
            // failure.
            if (pExecucao->Status == TStatusExecucao::seFilaTransferencia)
                return RetomaSemNovaTentativa(std::move(pExecucao), pConexao);
            return AdicionaTransferenciaFilaNaoConcluida(std::move(pExecucao), pConexao);
        },
        [](TExecucaoBackup& pExecucao) {
            pExecucao.Status = TStatusExecucao::seErro;
            pExecucao.Status_Transf = TStatusTransferencia::stErro;
        });
}

}  // namespace tv
