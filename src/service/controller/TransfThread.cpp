#include "service/controller/TransfThread.h"

#include <exception>

#include "data/SessaoBkp.h"
#include "data/dao/ConexaoDados.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/controller/TransfController.h"

namespace tv {

namespace {

std::string Ids(const TExecucaoBackup& pExecucao) {
    return "Backup ID: " + std::to_string(pExecucao.ID_Backup) +
           ". Agendamento ID: " + std::to_string(pExecucao.ID_Agendamento) +
           ". Destino ID: " + std::to_string(pExecucao.ID_Destino);
}

std::string DataHora(TDateTime pValor) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", pValor); }

}  // namespace

TTransfThread::TTransfThread(std::shared_ptr<TExecucaoBackup> pExecucao, TTransfController& pControlador,
                             TAoTerminar pAoTerminar)
    : TThreadFila(std::move(pExecucao), std::move(pAoTerminar), "TransfThread"), vControlador(pControlador) {}

void TTransfThread::AtualizaProgressoSocket(TObject*, TModoTrabalhoHttp, int64_t pQuantidade) {
    const int64_t kb = pQuantidade / 1024;
    if (kb % 1024 == 0) LogArquivo().Debug(this, "Quantidade transferida: " + std::to_string(kb) + " KB.");
}

void TTransfThread::AtualizaProgressoParte(int32_t, int32_t) {}

void TTransfThread::Registra(TProcessosBO& pProcessos) {
    pProcessos.RegistraExecucaoBackup(vExecucaoBackup.get());
    PublicaSituacao();
}

void TTransfThread::Execute() {
    std::unique_ptr<TSQLConnection> conexao;
    std::unique_ptr<TQVXCloudBO> nuvem;
    std::unique_ptr<TProcessosBO> processos;
    std::unique_ptr<TTransferenciaBO> transferencia;
    TPlanoBackup* plano = nullptr;
    bool concluida = false;
    try {
        conexao = ExigeNovaConexaoServico();
        nuvem = std::make_unique<TQVXCloudBO>(conexao.get());
        processos = std::make_unique<TProcessosBO>(conexao.get(), nuvem.get());
        transferencia = std::make_unique<TTransferenciaBO>(conexao.get(), nuvem.get(), nullptr, &vControlador.Parada());
        if (!vExecucaoBackup) {
            vErro = "O objeto de controle da thread de execução do backup não está instanciado.";
        } else if (!(plano = vExecucaoBackup->Backup())) {
            vErro = "Não foi possível carregar os dados do backup.";
        } else {
            concluida = Etapas(*conexao, *processos, *nuvem, *transferencia);
        }
    } catch (const std::exception& E) {
        vErro = E.what();
        LogArquivo().Erro(this, "Exception ao transferir backup. " + vErro);
    }
    PublicaSituacao();

    try {
        if (!concluida) {
            if (vExecucaoBackup && plano && conexao && processos && nuvem && transferencia) {
                if (vControlador.Parada().Parado()) {
                    LogArquivo().Info(this, Ids(*vExecucaoBackup) +
                                                ". Transferência interrompida pela parada do serviço; será retomada "
                                                "no próximo início.");
                } else {
                    Falhou(*conexao, *processos, *nuvem, *transferencia, *plano);
                }
            } else {
                vErro = "Execução/Backup não carregado. " + vErro;
                LogArquivo().Erro(this, vErro);
            }
        }
        vExecucaoBackup.reset();
        PublicaSituacao();
        transferencia.reset();
        processos.reset();
        nuvem.reset();
        if (conexao) conexao->Close();
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha no Finally da Thread de transferência: ") + E.what());
    }
}

bool TTransfThread::Etapas(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem,
                           TTransferenciaBO& pTransferencia) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    TPlanoBackup& plano = *execucao.Backup();
    execucao.Status = TStatusExecucao::seTransferencia;
    execucao.Status_Transf = TStatusTransferencia::stEmTransferencia;
    execucao.Observacao = "Realizando transferência...";
    Registra(pProcessos);

    const auto socket = [this](TObject* pSender, TModoTrabalhoHttp pModo, int64_t pQuantidade) {
        AtualizaProgressoSocket(pSender, pModo, pQuantidade);
    };
    if (TSessaoBkp::get().getConfiguracoes(&pConexao).UploadHTTP) {
        execucao.Link_Direto = pTransferencia.TransfereArquivoHTTPPartial(
            plano.ID, &execucao, [this](int32_t pParte, int32_t pTotal) { AtualizaProgressoParte(pParte, pTotal); },
            socket);
    } else {
        execucao.Link_Direto = pTransferencia.TransfereArquivoHTTP(plano.ID, &execucao, socket);
    }

    if (!Apara(pTransferencia.UltimoErro()).empty()) {
        vErro = "Ocorreu uma falha na transferência.";
        return false;
    }
    if (!pNuvem.ConfirmaBackup(&execucao, "")) {
        vErro = "Não foi possível confirmar o backup no QVXCloud.";
        return false;
    }
    // The new archive is confirmed at the cloud: only now may an old copy
    // go. A failed pruning is only logged, as the run's archive is safe.
    if (!pNuvem.ControlaNumeroBkpsServidor(&execucao))
        LogArquivo().Debug(this, "Falha ao excluir arquivos antigos no servidor." + pNuvem.UltimoErro());
    if (!pNuvem.RegistraBackup(&execucao)) {
        vErro = "Não foi possível registrar o backup no QVXCloud.";
        return false;
    }

    execucao.Conclusao = Now();
    execucao.Status = TStatusExecucao::seConcluido;
    execucao.Status_Transf = TStatusTransferencia::stConcluido;
    LogArquivo().Info(this, "Processo de backup concluído com sucesso. Backup: " + plano.Descricao +
                                ". Data inicio: " + DataHora(execucao.Inicio) +
                                " | Data conclusão: " + DataHora(execucao.Conclusao));
    execucao.Observacao = "Processo de backup concluído com sucesso.";
    Registra(pProcessos);
    TEnvioEmailBO(&pConexao).EnvioEmailSucessoBackup(execucao);
    pProcessos.LimpaArquivosExecucaoBackupPastaTMP(&execucao);
    return true;
}

void TTransfThread::Falhou(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem,
                           TTransferenciaBO& pTransferencia, TPlanoBackup& pPlano) {
    vErro = Apara(vErro + " " + pTransferencia.UltimoErro() + " " + pNuvem.UltimoErro());
    PublicaSituacao();
    if (vErro.empty()) return;
    LogArquivo().Erro(this, "Erro Backup: " + pPlano.Descricao + " - " + vErro);
    if (vControlador.AdicionaTransferenciaFilaNaoConcluida(vExecucaoBackup, nullptr)) {
        vExecucaoBackup.reset();  // the retry queue or the backup queue holds it now
        return;
    }
    TExecucaoBackup& execucao = *vExecucaoBackup;
    LogArquivo().Info(this, Ids(execucao) +
                                ". Não foi possível adicionar o backup na fila de transferências não concluídas para "
                                "nova tentativa." +
                                " Motivo: " + execucao.Observacao);
    execucao.Status = TStatusExecucao::seErro;
    execucao.Status_Transf = TStatusTransferencia::stErro;
    execucao.Observacao = vErro + " " + execucao.Observacao;
    Registra(pProcessos);
    pProcessos.AtualizaParametroCienciaFalha(&execucao);
    TEnvioEmailBO(&pConexao).EnvioEmailFalhaBackup(execucao);
}

}  // namespace tv
