/*
 * Carries one backup attempt from its checks to the transfer queue, as the steps a generic queue
 * worker calls. Prepara builds the cloud and process objects on the attempt's connection, the
 * stages work through them, and Libera drops them, so a stage needs Prepara to have run. A stage
 * that fails returns false, leaving its reason in vErro or in the last error of those objects, and
 * Falhou joins the three into one text. The run itself is shared with the controller, and this
 * worker lets go of it once a retry is accepted.
 */
#include "service/controller/BackupThread.h"

#include <cstdio>

#include "data/SessaoBkp.h"
#include "data/dao/EmpresaDAO.h"
#include "data/model/RestoreExecucao.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"
#include "service/bo/ProcessosBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/EncerramentoFalha.h"
#include "service/controller/TextosFila.h"
#include "service/controller/TransfController.h"

namespace tv {

// The controller is kept by reference and its stop is passed to the base, so the controller has to
// outlive the worker.
TBackupThread::TBackupThread(std::shared_ptr<TExecucaoBackup> pExecucao, TBackupController& pControlador,
                             TAoTerminar pAoTerminar)
    : TThreadFila(std::move(pExecucao), std::move(pAoTerminar),
                  {"BackupThread", "O objeto de controle da thread de execução do backup não está instânciado.",
                   "Exception ao tentar executar o backup. ", std::string(". ") + TextoBackupInterrompido,
                   "Falha no Finally da Thread de backup: "},
                  pControlador.Parada()),
      vControlador(pControlador) {}

// Defined here because the header only declares TProcessosBO and TQVXCloudBO, and a unique_ptr
// needs the complete type to delete its object.
TBackupThread::~TBackupThread() = default;

std::string TBackupThread::Ids(const TExecucaoBackup& pExecucao) const { return IdsBackup(pExecucao); }

// The previous value starts at -1, so a first report of 0 counts as a change. Reports of 9, 10,
// 10, 11 log once, for 10; a jump from 9 to 11 logs nothing.
void TBackupThread::AtualizaProgressoZip(const std::string&, uint8_t pProgresso, bool&) {
    if (pProgresso == vPorcentagemProgressoZipAnterior) return;
    vPorcentagemProgressoZipAnterior = pProgresso;
    vPorcentagemProgressoZip = pProgresso;
    if (pProgresso % 10 == 0) {
        char texto[16];
        std::snprintf(texto, sizeof texto, "%.2f", vPorcentagemProgressoZip);
        LogArquivo().Debug(this, std::string("Porcentagem compactação: ") + texto);
    }
}

// The save's result is not looked at: the status is published to the other threads even when the
// row could not be written.
void TBackupThread::Registra() {
    vProcessosBO->RegistraExecucaoBackup(vExecucaoBackup.get());
    PublicaSituacao();
}

void TBackupThread::Prepara(TSQLConnection& pConexao) {
    // The cloud object comes first because the process object receives a raw pointer to it. Both
    // get the stop, so that their long calls can end with it.
    vQVXCloudBO = std::make_unique<TQVXCloudBO>(&pConexao);
    vQVXCloudBO->DefineParada(&Parada());
    vProcessosBO = std::make_unique<TProcessosBO>(&pConexao, vQVXCloudBO.get());
    vProcessosBO->DefineCancelamento(&Parada());
}

void TBackupThread::Libera(TSQLConnection* pConexao) {
    if (pConexao) TSessaoBkp::get().SincronizaDadosSessaoCompartilhada(pConexao);
    // Released in the reverse order of Prepara: the process object holds a pointer to the cloud
    // object and must go before it.
    vProcessosBO.reset();
    vQVXCloudBO.reset();
}

// A false return means the attempt failed. The zip and encryption steps set no vErro of their own;
// their reason comes from the process object's last error, which Falhou adds.
bool TBackupThread::Etapas(TSQLConnection& pConexao, TPlanoBackup& pPlano) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    const std::unique_ptr<TEmpresa> empresa =
        TEmpresaDAO(&pConexao).Retorna(" ID = " + std::to_string(pPlano.EmpresaID));
    if (!empresa) {
        vErro = "Empresa não pôde ser identificada. Entre em contato com o suporte.";
        return false;
    }
    if (!vQVXCloudBO->VerificaDispQVXCloud(pPlano.EmpresaID)) {
        vErro = "Não há comunicação com os servidores QVXCloud. Verifique sua conexão com a internet.";
        return false;
    }

    execucao.Status = TStatusExecucao::seBackup;
    execucao.Observacao = "Realizando backup...";
    Registra();
    TSessaoBkp::get().SincronizaDadosSessaoCompartilhada(&pConexao);

    // One identifier names all the attempt's files. Company code 12, plan id AB and a start on 5
    // March 2024 at 14:07:09 give 12_AB_05032024140709, hence BACKUP_12_AB_05032024140709.FBK,
    // then the same identifier with .zip and .qvx.
    vIdentificadorUnicoNome = std::to_string(empresa->CodigoQVX) + "_" + pPlano.UniqueID + "_" +
                              FormatDateTime("ddmmyyyyhhnnss", execucao.Inicio);
    execucao.NomeBackup = "BACKUP_" + vIdentificadorUnicoNome + ".FBK";
    if (!EstagioBackup(pPlano)) return false;

    execucao.Status = TStatusExecucao::seCompactacao;
    execucao.Observacao = "Realizando compactação do backup...";
    Registra();
    execucao.NomeArquivo = vIdentificadorUnicoNome + ".zip";
    if (!vProcessosBO->CompactaArquivo(&execucao,
                                       [this](const std::string& pItem, uint8_t pProgresso, bool& pAbortar) {
                                           AtualizaProgressoZip(pItem, pProgresso, pAbortar);
                                       }))
        return false;

    // NomeArquivo moves from the .zip to the .qvx name only here; without encryption the run
    // reaches the transfer queue under its .zip name.
    if (pPlano.Criptografar) {
        execucao.Status = TStatusExecucao::seCriptografia;
        execucao.Observacao = "Realizando criptografia do arquivo de backup compactado...";
        Registra();
        execucao.NomeArquivo = vIdentificadorUnicoNome + ".qvx";
        if (!vProcessosBO->CriptografaArquivo(&execucao)) return false;
    }

    LogArquivo().Info(this, "Processo de backup parcialmente concluído. Adicionando a fila de transferências. " +
                                IdsBackup(execucao) + ". Data inicio: " + DataHoraFila(execucao.Inicio) +
                                " | Data conclusão parcial: " + DataHoraFila(Now()));
    if (!EntregaATransferencia(pConexao)) {
        vErro = "Não foi possível adicionar o backup à fila de transferência.";
        return false;
    }
    return true;
}

bool TBackupThread::EntregaATransferencia(TSQLConnection& pConexao) {
    for (;;) {
        if (vControlador.FilaTransferencia().AdicionaBackupFilaTransferencia(*vExecucaoBackup)) return true;
        // Looked at only after a failed hand-over: one that succeeded stands even if the stop came
        // meanwhile.
        if (Parada().Parado()) return false;
        // With the database answering the hand-over failed for another
        // reason: the attempt has failed.
        try {
            // An exception from this check counts as the database being out of reach, so it leads
            // to the wait below and not to a failed attempt.
            if (pConexao.VerificaLigacao()) return false;
        } catch (const std::exception&) {
        }
        if (!AguardaBancoServico(pConexao)) return false;
    }
}

bool TBackupThread::EstagioBackup(TPlanoBackup& pPlano) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    // The ERP database is checked and read only inside this reservation,
    // so the status write-back never attaches to it meanwhile.
    TReservasOrigem::TReserva reserva = vControlador.Reservas().Reserva(pPlano.Origem);
    // The order of the conditions matters: users are looked for only when the plan asks for the
    // check, and finding some skips the check without failing the attempt.
    if (pPlano.VerificaDados && !vProcessosBO->VerificaUsuariosConectadosBancoOrigem(&pPlano, nullptr) &&
        !vProcessosBO->RealizaVerificacao(&execucao)) {
        vErro = "Ocorreu uma falha ao realizar a verificação do banco de dados.";
        return false;
    }
    if (!vProcessosBO->RealizaBackup(&execucao)) {
        vErro = "Ocorreu uma falha ao realizar o backup do banco de dados.";
        return false;
    }
    // Proves that the backup can be restored, under a temporary name of its own. The reservation
    // lasts until this method returns, so it covers the restore too.
    if (pPlano.RealizaRestore) {
        TExecucaoRestore restore;
        restore.ID_Backup = pPlano.ID;
        restore.NomeBackup = execucao.NomeBackup;
        restore.NomeBanco = "RESTORE_TMP_" + vIdentificadorUnicoNome + ".FB";
        restore.NomeArquivo = restore.NomeBanco;
        if (!vProcessosBO->RealizaRestore(&restore, {}, true)) {
            vErro = "Ocorreu uma falha ao realizar o restore temporário do banco de dados.";
            return false;
        }
        vProcessosBO->LimpaArquivosExecucaoRestorePastaTMP(&restore, true);
    }
    return true;
}

bool TBackupThread::Falhou(TSQLConnection& pConexao, TPlanoBackup& pPlano) {
    const std::string falha = Apara(vErro + " " + vProcessosBO->UltimoErro() + " " + vQVXCloudBO->UltimoErro());
    LogArquivo().Erro(this, "Erro Backup: " + pPlano.Descricao + " - " + falha);
    // The stage's text ("Realizando backup...") said what the run was doing,
    // not why it ends: only the reason the retry rule gives, when it gives
    // one, follows the failure. A corrupt database asks for no retry.
    vExecucaoBackup->Observacao.clear();
    // The pointer is copied into the call, so after a refusal this worker still holds the run and
    // can read in Observacao the reason that ConcedeTentativa left there.
    if (!vProcessosBO->ArquivoBancoCorrompido() &&
        vControlador.AdicionaBackupFilaNaoConcluido(vExecucaoBackup, &pConexao)) {
        vExecucaoBackup.reset();  // the retry queue holds it now (or the recovery, by its row)
        return true;
    }
    TExecucaoBackup& execucao = *vExecucaoBackup;
    const std::string motivo = execucao.Observacao;
    LogArquivo().Info(this, IdsBackup(execucao) +
                                ". Não foi possível adicionar o backup na fila de backup não concluído para nova "
                                "tentativa." +
                                " Motivo: " + (motivo.empty() ? falha : motivo));
    execucao.Status = TStatusExecucao::seErro;
    // The row keeps both texts: what failed, then why no other attempt follows, such as the
    // maximum number of attempts having been reached.
    execucao.Observacao = Apara(falha + " " + motivo);
    const bool gravada = EncerraExecucaoComFalha(this, execucao, *vProcessosBO, pConexao);
    PublicaSituacao();
    return gravada;
}

// Ends the run as failed without asking the retry rule, unlike Falhou. The result tells whether
// the end was saved.
bool TBackupThread::Encerra(TSQLConnection& pConexao, const std::string& pMotivo) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    execucao.Status = TStatusExecucao::seErro;
    execucao.Observacao = pMotivo;
    const bool gravada = EncerraExecucaoComFalha(this, execucao, *vProcessosBO, pConexao);
    PublicaSituacao();
    return gravada;
}

bool TBackupThread::InterrompidaPelaParada() const {
    // The stop ends the running tools before it tells the workers, so the
    // tool's end may come first.
    return TThreadFila::InterrompidaPelaParada() || (vProcessosBO && vProcessosBO->Interrompido());
}

void TBackupThread::RegistraInterrupcao(TSQLConnection& pConexao) {
    TThreadFila::RegistraInterrupcao(pConexao);
    TExecucaoBackup& execucao = *vExecucaoBackup;
    // The waiting status is what makes the recovery take the run through RetomaSemNovaTentativa,
    // which adds no attempt; Tentativa is left untouched here for the same reason.
    execucao.Status = TStatusExecucao::seAdicionado;
    execucao.Observacao = TextoBackupInterrompido;
    GravaInterrupcao(pConexao);
}

// Puts the run back among the retries without counting an attempt or asking the plan.
void TBackupThread::Devolve(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos) {
    vControlador.DevolveTentativa(std::move(pExecucao), pMinutos);
}

}  // namespace tv
