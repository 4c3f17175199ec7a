#include "service/controller/BackupThread.h"

#include <cstdio>
#include <exception>

#include "data/SessaoBkp.h"
#include "data/dao/ConexaoDados.h"
#include "data/dao/EmpresaDAO.h"
#include "data/model/RestoreExecucao.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"
#include "service/bo/EnvioEmailBO.h"
#include "service/bo/ProcessosBO.h"
#include "service/bo/QVXCloudBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/TransfController.h"

namespace tv {

namespace {

std::string Ids(const TExecucaoBackup& pExecucao) {
    return "Backup ID: " + std::to_string(pExecucao.ID_Backup) +
           ". Agendamento ID: " + std::to_string(pExecucao.ID_Agendamento);
}

std::string DataHora(TDateTime pValor) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", pValor); }

}  // namespace

TBackupThread::TBackupThread(std::shared_ptr<TExecucaoBackup> pExecucao, TBackupController& pControlador,
                             TAoTerminar pAoTerminar)
    : TThreadFila(std::move(pExecucao), std::move(pAoTerminar), "BackupThread"), vControlador(pControlador) {}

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

void TBackupThread::Registra(TProcessosBO& pProcessos) {
    pProcessos.RegistraExecucaoBackup(vExecucaoBackup.get());
    PublicaSituacao();
}

void TBackupThread::Execute() {
    std::unique_ptr<TSQLConnection> conexao;
    std::unique_ptr<TQVXCloudBO> nuvem;
    std::unique_ptr<TProcessosBO> processos;
    TPlanoBackup* plano = nullptr;
    bool entregue = false;
    try {
        conexao = ExigeNovaConexaoServico();
        nuvem = std::make_unique<TQVXCloudBO>(conexao.get());
        processos = std::make_unique<TProcessosBO>(conexao.get(), nuvem.get());
        processos->DefineCancelamento(&vControlador.Parada());
        if (!vExecucaoBackup) {
            vErro = "O objeto de controle da thread de execução do backup não está instânciado.";
        } else if (!(plano = vExecucaoBackup->Backup())) {
            vErro = "Não foi possível carregar os dados do backup.";
        } else {
            entregue = Etapas(*conexao, *processos, *nuvem);
        }
    } catch (const std::exception& E) {
        vErro = E.what();
        LogArquivo().Erro(this, "Exception ao tentar executar o backup. " + vErro);
    }
    PublicaSituacao();

    try {
        if (!entregue) {
            if (vExecucaoBackup && plano && conexao && processos && nuvem) {
                if (vControlador.Parada().Parado()) {
                    LogArquivo().Info(this, Ids(*vExecucaoBackup) +
                                                ". Backup interrompido pela parada do serviço; será retomado no próximo início.");
                } else {
                    Falhou(*conexao, *processos, *nuvem, *plano);
                }
            } else {
                vErro = "Execução/Backup não carregado. " + vErro;
                LogArquivo().Erro(this, vErro);
            }
        }
        // The run is no longer this worker's: the transfer queue keeps a
        // copy, the retry queue holds it, or its row is final.
        vExecucaoBackup.reset();
        PublicaSituacao();
        if (conexao) TSessaoBkp::get().SincronizaDadosSessaoCompartilhada(conexao.get());
        processos.reset();
        nuvem.reset();
        if (conexao) conexao->Close();
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha no Finally da Thread de backup: ") + E.what());
    }
}

bool TBackupThread::Etapas(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    TPlanoBackup& plano = *execucao.Backup();
    TEmpresaDAO empresaDAO(&pConexao);
    const std::unique_ptr<TEmpresa> empresa = empresaDAO.Retorna(" ID = " + std::to_string(plano.EmpresaID));
    if (!empresa) {
        vErro = "Empresa não pôde ser identificada. Entre em contato com o suporte.";
        return false;
    }
    if (!pNuvem.VerificaDispQVXCloud(plano.EmpresaID)) {
        vErro = "Não há comunicação com os servidores QVXCloud. Verifique sua conexão com a internet.";
        return false;
    }

    execucao.Status = TStatusExecucao::seBackup;
    execucao.Observacao = "Realizando backup...";
    Registra(pProcessos);
    TSessaoBkp::get().SincronizaDadosSessaoCompartilhada(&pConexao);

    vIdentificadorUnicoNome = std::to_string(empresa->CodigoQVX) + "_" + plano.UniqueID + "_" +
                              FormatDateTime("ddmmyyyyhhnnss", execucao.Inicio);
    execucao.NomeBackup = "BACKUP_" + vIdentificadorUnicoNome + ".FBK";

    {
        // The ERP database is checked and read only inside this reservation.
        TReservasOrigem::TReserva reserva = vControlador.Reservas().Reserva(plano.Origem);
        if (plano.VerificaDados && !pProcessos.VerificaUsuariosConectadosBancoOrigem(&plano, nullptr) &&
            !pProcessos.RealizaVerificacao(&execucao)) {
            vErro = "Ocorreu uma falha ao realizar a verificação do banco de dados.";
            return false;
        }
        if (!pProcessos.RealizaBackup(&execucao)) {
            vErro = "Ocorreu uma falha ao realizar o backup do banco de dados.";
            return false;
        }
        if (plano.RealizaRestore) {
            TExecucaoRestore restore;
            restore.ID_Backup = plano.ID;
            restore.NomeBackup = execucao.NomeBackup;
            restore.NomeBanco = "RESTORE_TMP_" + vIdentificadorUnicoNome + ".FB";
            restore.NomeArquivo = restore.NomeBanco;
            if (!pProcessos.RealizaRestore(&restore, {}, true)) {
                vErro = "Ocorreu uma falha ao realizar o restore temporário do banco de dados.";
                return false;
            }
            pProcessos.LimpaArquivosExecucaoRestorePastaTMP(&restore, true);
        }
    }

    execucao.Status = TStatusExecucao::seCompactacao;
    execucao.Observacao = "Realizando compactação do backup...";
    Registra(pProcessos);
    execucao.NomeArquivo = vIdentificadorUnicoNome + ".zip";
    if (!pProcessos.CompactaArquivo(&execucao, [this](const std::string& pItem, uint8_t pProgresso, bool& pAbortar) {
            AtualizaProgressoZip(pItem, pProgresso, pAbortar);
        }))
        return false;

    if (plano.Criptografar) {
        execucao.Status = TStatusExecucao::seCriptografia;
        execucao.Observacao = "Realizando criptografia do arquivo de backup compactado...";
        Registra(pProcessos);
        execucao.NomeArquivo = vIdentificadorUnicoNome + ".qvx";
        if (!pProcessos.CriptografaArquivo(&execucao)) return false;
    }

    LogArquivo().Info(this, "Processo de backup parcialmente concluído. Adicionando a fila de transferências. " +
                                Ids(execucao) + ". Data inicio: " + DataHora(execucao.Inicio) +
                                " | Data conclusão parcial: " + DataHora(Now()));
    if (!vControlador.FilaTransferencia().AdicionaBackupFilaTransferencia(execucao)) {
        vErro = "Não foi possível adicionar o backup à fila de transferência.";
        return false;
    }
    return true;
}

void TBackupThread::Falhou(TSQLConnection& pConexao, TProcessosBO& pProcessos, TQVXCloudBO& pNuvem,
                           TPlanoBackup& pPlano) {
    const std::string falha = Apara(vErro + " " + pProcessos.UltimoErro() + " " + pNuvem.UltimoErro());
    LogArquivo().Erro(this, "Erro Backup: " + pPlano.Descricao + " - " + falha);
    if (!pProcessos.ArquivoBancoCorrompido() &&
        vControlador.AdicionaBackupFilaNaoConcluido(vExecucaoBackup, &pConexao)) {
        vExecucaoBackup.reset();  // the retry queue holds it now
        return;
    }
    TExecucaoBackup& execucao = *vExecucaoBackup;
    LogArquivo().Info(this, Ids(execucao) +
                                ". Não foi possível adicionar o backup na fila de backup não concluído para nova "
                                "tentativa." +
                                " Motivo: " + execucao.Observacao);
    execucao.Status = TStatusExecucao::seErro;
    execucao.Observacao = falha + " " + execucao.Observacao;
    Registra(pProcessos);
    pProcessos.AtualizaParametroCienciaFalha(&execucao);
    TEnvioEmailBO email(&pConexao);
    email.EnvioEmailFalhaBackup(execucao);
}

}  // namespace tv
