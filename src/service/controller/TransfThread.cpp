/*
 * Carries one backup archive to the cloud through hooks of the base TThreadFila. Prepara builds
 * the attempt's rule objects, Etapas runs the stages from upload to conclusion, and Libera drops
 * the objects. When a stage fails, Etapas leaves the reason in vErro and returns false; Falhou
 * turns that into another attempt or a failed run. They share the run in vExecucaoBackup, whose
 * fields are set before it is saved or published.
 */
#include "service/controller/TransfThread.h"

#include "data/SessaoBkp.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/controller/EncerramentoFalha.h"
#include "service/controller/TextosFila.h"
#include "service/controller/TransfController.h"

namespace tv {

TTransfThread::TTransfThread(std::shared_ptr<TExecucaoBackup> pExecucao, TTransfController& pControlador,
                             TAoTerminar pAoTerminar)
    : TThreadFila(std::move(pExecucao), std::move(pAoTerminar),
                  {"TransfThread", "O objeto de controle da thread de execução do backup não está instanciado.",
                   "Exception ao transferir backup. ", std::string(". ") + TextoTransferenciaInterrompida,
                   "Falha no Finally da Thread de transferência: "},
                  pControlador.Parada()),
      vControlador(pControlador) {}

TTransfThread::~TTransfThread() = default;

std::string TTransfThread::Ids(const TExecucaoBackup& pExecucao) const { return IdsTransferencia(pExecucao); }

void TTransfThread::AtualizaProgressoSocket(TObject*, TModoTrabalhoHttp, int64_t pQuantidade) {
    // Integer division makes the line appear only while the count lies in the first KB past a
    // whole multiple of 1024 KB, zero included. 5,242,880 bytes give 5120 KB and a line; 5,300,000
    // give 5175 KB, remainder 55, and no line.
    const int64_t kb = pQuantidade / 1024;
    if (kb % 1024 == 0) LogArquivo().Debug(this, "Quantidade transferida: " + std::to_string(kb) + " KB.");
}

void TTransfThread::AtualizaProgressoParte(int32_t, int32_t) {}

void TTransfThread::Registra() {
    vProcessosBO->RegistraExecucaoBackup(vExecucaoBackup.get());
    PublicaSituacao();
}

TPresencaNuvem TTransfThread::ConfirmadoEmTentativaAnterior() {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    if (execucao.Tentativa <= 0 && !execucao.RetomadaAposParada) return TPresencaNuvem::Ausente;
    return vTransferenciaBO->PresencaNaNuvem(execucao, "");
}

void TTransfThread::Prepara(TSQLConnection& pConexao) {
    // The cloud object comes first and gets the stop signal at once, as the two objects built
    // after it are handed its raw pointer.
    vQVXCloudBO = std::make_unique<TQVXCloudBO>(&pConexao);
    vQVXCloudBO->DefineParada(&Parada());
    vProcessosBO = std::make_unique<TProcessosBO>(&pConexao, vQVXCloudBO.get());
    vTransferenciaBO = std::make_unique<TTransferenciaBO>(&pConexao, vQVXCloudBO.get(), nullptr, &Parada());
}

void TTransfThread::Libera(TSQLConnection*) {
    // Reverse order of Prepara, so the objects given the raw cloud pointer are gone before what it
    // points to.
    vTransferenciaBO.reset();
    vProcessosBO.reset();
    vQVXCloudBO.reset();
}

bool TTransfThread::Etapas(TSQLConnection& pConexao, TPlanoBackup& pPlano) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    execucao.Status = TStatusExecucao::seTransferencia;
    execucao.Status_Transf = TStatusTransferencia::stEmTransferencia;
    execucao.Observacao = "Realizando transferência...";
    Registra();

    const TPresencaNuvem anterior = ConfirmadoEmTentativaAnterior();
    // An unanswered check is not read as absence, which would send the archive a second time.
    // Falhou later adds the detail from UltimoErro to this short text.
    if (anterior == TPresencaNuvem::Desconhecida) {
        vErro = "Ocorreu uma falha na transferência.";
        return false;
    }
    // Presente skips the upload and also ConfirmaBackup further down: the check already compared
    // the MD5, and with nothing sent in this attempt there is no MD5Enviado to compare.
    const bool jaConfirmado = anterior == TPresencaNuvem::Presente;
    const auto socket = [this](TObject* pSender, TModoTrabalhoHttp pModo, int64_t pQuantidade) {
        AtualizaProgressoSocket(pSender, pModo, pQuantidade);
    };
    if (jaConfirmado) {
        LogArquivo().Info(this, IdsTransferencia(execucao) + ". Arquivo " + execucao.NomeArquivo +
                                    " já confirmado no QVX Cloud por uma tentativa anterior: a transferência segue da "
                                    "confirmação, sem novo envio.");
    } else if (TSessaoBkp::get().getConfiguracoes(&pConexao).UploadHTTP) {
        execucao.Link_Direto = vTransferenciaBO->TransfereArquivoHTTPPartial(
            pPlano.ID, &execucao, [this](int32_t pParte, int32_t pTotal) { AtualizaProgressoParte(pParte, pTotal); },
            socket);
    } else {
        execucao.Link_Direto = vTransferenciaBO->TransfereArquivoHTTP(pPlano.ID, &execucao, socket);
    }

    // The returned link is not tested: a failed upload shows in UltimoErro, so that is read before
    // the confirmation.
    if (!Apara(vTransferenciaBO->UltimoErro()).empty()) {
        vErro = "Ocorreu uma falha na transferência.";
        return false;
    }
    // The MD5 of the bytes the upload sent, read through the descriptor it
    // sent them from.
    if (!jaConfirmado && !vQVXCloudBO->ConfirmaBackup(&execucao, "", vTransferenciaBO->MD5Enviado())) {
        vErro = "Não foi possível confirmar o backup no QVXCloud.";
        return false;
    }
    // The new archive is confirmed at the cloud: only now may an old copy
    // go. A failed pruning, raised ones too (the list failing in transport,
    // a date in another form), is only logged, as the run's archive is safe
    // and still has to be registered.
    try {
        if (!vQVXCloudBO->ControlaNumeroBkpsServidor(&execucao))
            LogArquivo().Debug(this, "Falha ao excluir arquivos antigos no servidor." + vQVXCloudBO->UltimoErro());
    } catch (const EParada&) {
        // A stop must leave Etapas as a stop. Taken for a failed pruning, it would only be logged
        // and the run would go on to be registered.
        throw;
    } catch (const std::exception& e) {
        LogArquivo().Erro(this,
                          std::string("Ao validar número de backups no servidor o seguinte erro ocorreu: ") + e.what());
    }
    if (!vQVXCloudBO->RegistraBackup(&execucao)) {
        // The archive stays in the cloud on this failure, so a later attempt can find it there and
        // reach the registration with no new upload.
        vErro = "Não foi possível registrar o backup no QVXCloud.";
        return false;
    }

    execucao.Conclusao = Now();
    execucao.Status = TStatusExecucao::seConcluido;
    execucao.Status_Transf = TStatusTransferencia::stConcluido;
    LogArquivo().Info(this, "Processo de backup concluído com sucesso. Backup: " + pPlano.Descricao +
                                ". Data inicio: " + DataHoraFila(execucao.Inicio) +
                                " | Data conclusão: " + DataHoraFila(execucao.Conclusao));
    execucao.Observacao = "Processo de backup concluído com sucesso.";
    Registra();
    TEnvioEmailBO(&pConexao).EnvioEmailSucessoBackup(execucao);
    vProcessosBO->LimpaArquivosExecucaoBackupPastaTMP(&execucao);
    return true;
}

bool TTransfThread::Falhou(TSQLConnection& pConexao, TPlanoBackup& pPlano) {
    if (!vFalhaApurada) {
        // Needs the objects made by Prepara. The flag lets the texts be joined only once: vErro
        // "A" with last errors "B" and "C" becomes "A B C", and a second call without the flag
        // would make it "A B C B C".
        vErro = Apara(vErro + " " + vTransferenciaBO->UltimoErro() + " " + vQVXCloudBO->UltimoErro());
        vFalhaApurada = true;
    }
    PublicaSituacao();
    if (vErro.empty()) return true;
    LogArquivo().Erro(this, "Erro Backup: " + pPlano.Descricao + " - " + vErro);
    // The stage's text ("Realizando transferência...") said what the run was
    // doing, not why it ends: only the reason the retry rule gives, when it
    // gives one, follows the failure.
    vExecucaoBackup->Observacao.clear();
    // On true this thread gives up its reference, so nothing afterwards may touch the run. On
    // false the run is still held here, and its Observacao, emptied above, has the controller's
    // reason or stays empty.
    if (vControlador.AdicionaTransferenciaFilaNaoConcluida(vExecucaoBackup, nullptr)) {
        vExecucaoBackup.reset();  // the retry queue or the backup queue holds it now
        return true;
    }
    TExecucaoBackup& execucao = *vExecucaoBackup;
    const std::string motivo = execucao.Observacao;
    LogArquivo().Info(this, IdsTransferencia(execucao) +
                                ". Não foi possível adicionar o backup na fila de transferências não concluídas para "
                                "nova tentativa." +
                                " Motivo: " + (motivo.empty() ? vErro : motivo));
    execucao.Status = TStatusExecucao::seErro;
    execucao.Status_Transf = TStatusTransferencia::stErro;
    execucao.Observacao = Apara(vErro + " " + motivo);
    const bool gravada = EncerraExecucaoComFalha(this, execucao, *vProcessosBO, pConexao);
    PublicaSituacao();
    return gravada;
}

// Ends the run as failed without offering it to the controller for another attempt. It uses
// vProcessosBO, so it must run between Prepara and Libera.
bool TTransfThread::Encerra(TSQLConnection& pConexao, const std::string& pMotivo) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    execucao.Status = TStatusExecucao::seErro;
    execucao.Status_Transf = TStatusTransferencia::stErro;
    execucao.Observacao = pMotivo;
    const bool gravada = EncerraExecucaoComFalha(this, execucao, *vProcessosBO, pConexao);
    PublicaSituacao();
    return gravada;
}

void TTransfThread::RegistraInterrupcao(TSQLConnection& pConexao) {
    // The base part runs first and the save last, so the stored row carries the queue statuses and
    // text set here, not those of the stage that was cut.
    TThreadFila::RegistraInterrupcao(pConexao);
    TExecucaoBackup& execucao = *vExecucaoBackup;
    execucao.Status = TStatusExecucao::seFilaTransferencia;
    execucao.Status_Transf = TStatusTransferencia::stAdicionado;
    execucao.Observacao = TextoTransferenciaInterrompida;
    GravaInterrupcao(pConexao);
}

void TTransfThread::Devolve(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos) {
    vControlador.DevolveTentativa(std::move(pExecucao), pMinutos);
}

}  // namespace tv
