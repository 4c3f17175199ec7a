// Another attempt of a transfer: after a failure and after a restart
// (recovery).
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

bool TTransfController::AdicionaTransferenciaFilaNaoConcluida(std::shared_ptr<TExecucaoBackup> pExecucao,
                                                               TSQLConnection* pConexao) {
    LogArquivo().Debug(this,
                       "Verificando possibilidade de nota tentativa de execução de transferência do backup após ter "
                       "falhado.");
    try {
        TExecucaoBackup& execucao = *pExecucao;
        const std::unique_ptr<TSQLConnection> conexao = ExigeConexaoPropria(pConexao);
        TProcessosBO processos(conexao.get());
        TPlanoBackup* plano = ConcedeTentativa(execucao, false);
        if (!plano) return false;
        const std::string arquivo = TSessaoBkp::get().DiretorioTMP(conexao.get()) + execucao.NomeArquivo;
        if (!execucao.NomeArquivo.empty() && ArquivoPresente(arquivo)) {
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
            // Saved before it is queued: once queued, the run is the queue's.
            // Queued whatever the save does: the archive is ready, and the
            // attempt's own saves bring the row along.
            if (!processos.RegistraExecucaoBackup(&execucao))
                LogArquivo().Erro(this, IdsTransferencia(execucao) +
                                            ". O registro da nova tentativa não foi gravado; a transferência segue na "
                                            "fila.");
            AdicionaTentativa(std::move(pExecucao), momento);
            return true;
        }
        LogArquivo().Info(this, IdsTransferencia(execucao) + ". Arquivo de backup não encontrado. Retornando ao estágio inicial." +
                                    " Hora tentativa: " + execucao.HoraTentativa);
        return vBackup().RetornaBackupFilaNaoConcluido(std::move(pExecucao));
    } catch (const std::exception& E) {
        LogArquivo().Erro(this,
                          std::string("Erro ao verificar nova tentantiva de execução do processo de transferência: ") +
                              E.what());
        return false;
    }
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
            return AdicionaTransferenciaFilaNaoConcluida(std::move(pExecucao), pConexao);
        },
        [](TExecucaoBackup& pExecucao) {
            pExecucao.Status = TStatusExecucao::seErro;
            pExecucao.Status_Transf = TStatusTransferencia::stErro;
        });
}

}  // namespace tv
