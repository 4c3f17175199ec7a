#include "service/controller/BackupController.h"

#include <exception>

#include "data/SessaoBkp.h"
#include "foundation/LogArquivo.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupThread.h"
#include "service/controller/TransfController.h"

namespace tv {

namespace {

std::mutex gTravaInstancia;
TBackupController* gInstancia = nullptr;  // guarded by gTravaInstancia; never freed

std::string Ids(int32_t pID_Backup, int32_t pID_Agendamento) {
    return "Backup ID: " + std::to_string(pID_Backup) + ". Agendamento ID: " + std::to_string(pID_Agendamento);
}

}  // namespace

TBackupController& TBackupController::get() {
    std::lock_guard<std::mutex> guarda(gTravaInstancia);
    if (!gInstancia) gInstancia = new TBackupController([]() -> TTransfController& { return TTransfController::get(); });
    return *gInstancia;
}

TBackupController* TBackupController::InstanciaCriada() {
    std::lock_guard<std::mutex> guarda(gTravaInstancia);
    return gInstancia;
}

TBackupController::TBackupController(TAcessoTransferencia pTransferencia)
    : vTransferencia(std::move(pTransferencia)) {
    VerificaBackupsNaoConcluidos();
}

TBackupController::~TBackupController() { ParaSemLimite(); }

void TBackupController::NovoTrabalhador(std::shared_ptr<TExecucaoBackup> pExecucao) {
    vListaThread.push_back(std::make_unique<TBackupThread>(std::move(pExecucao), *this, [this](TThreadFila& pThread) {
        TerminaTrabalhador(pThread, "ThreadTerminate: Removendo backup finalizado.");
    }));
}

bool TBackupController::PortaoLivre() {
    TSessaoBkp& sessao = TSessaoBkp::get();
    return sessao.SincronizaDadosSessaoCompartilhada(nullptr) &&
           sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao() == 0;
}

void TBackupController::ProcessaFilaBackup(TDateTime pAgora, TProcessosBO& pProcessos, TSQLConnection& pConexao) {
    try {
        const TPlanoGestao plano = PlanejaFila(RetratoSemTrava(), pAgora, TRegraDuplicada::Encerra);

        std::vector<TTentativa> ficam;
        for (size_t i = 0; i < vFilaNaoConcluidos.size(); ++i) {
            TTentativa& tentativa = vFilaNaoConcluidos[i];
            TExecucaoBackup& execucao = *tentativa.Execucao;
            switch (plano.Tentativas[i]) {
                case TDestinoTentativa::Aguarda:
                    ficam.push_back(std::move(tentativa));
                    break;
                case TDestinoTentativa::Duplicada:
                    EncerraDuplicada(execucao, pProcessos, pConexao);
                    break;
                case TDestinoTentativa::NovoTrabalhador:
                    LogArquivo().Info(this, Ids(execucao.ID_Backup, execucao.ID_Agendamento) +
                                                ". Adicionado novamente a fila de execução dos backups após não ter "
                                                "sido concluído.");
                    NovoTrabalhador(std::move(tentativa.Execucao));
                    break;
            }
        }
        vFilaNaoConcluidos = std::move(ficam);

        while (!vFila.Empty()) {
            std::shared_ptr<TExecucaoBackup> execucao = vFila.Extrai(0);
            LogArquivo().Info(this, Ids(execucao->ID_Backup, execucao->ID_Agendamento) +
                                        ". Adicionado a fila de execução dos backups.");
            NovoTrabalhador(std::move(execucao));
        }

        LogArquivo().Debug(this, "Verificando fila de execução dos backups.");
        if (plano.Cabeca == TAcaoCabeca::Nenhuma) return;
        LogArquivo().Debug(this, "Quantidade de execuções de backup na fila: " + std::to_string(vListaThread.size()));
        const TThreadFila& cabeca = *vListaThread.front();
        const std::string ids = Ids(cabeca.ID_Backup(), cabeca.ID_Agendamento());
        if (plano.Cabeca == TAcaoCabeca::Iniciar) {
            if (vParando) return;
            if (PortaoLivre()) {
                LogArquivo().Info(this, "Iniciando execução do backup. " + ids);
                IniciaCabeca();
            } else {
                LogArquivo().Info(this, ids + ". Não poderá ser iniciado pois existe outro backup em execução no "
                                              "momento.");
            }
        } else {
            const TThreadFila::TSituacao situacao = cabeca.Situacao();
            LogArquivo().Info(this, "O primeiro backup da fila de execuções já está em andamento. " + ids +
                                        ". Status: " + RetornaDescricaoStatusExecucao(situacao.Status) +
                                        ". Status_Transf: " + RetornaDescricaoStatusTransferencia(situacao.Status_Transf) +
                                        ". Observação/Erro: " + situacao.Observacao + " / " + situacao.Erro);
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha na gestão da fila de execução dos backups: ") + E.what());
    }
}

}  // namespace tv
