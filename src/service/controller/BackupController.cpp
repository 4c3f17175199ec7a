/*
 * Connects the shared queue machinery to backups: the process-wide instance, the making of
 * workers, the gate and the queue pass. The pass works out a plan from the state of the queue,
 * applies it, and only then looks at the worker at the front, starting it if the gate is open. A
 * head that is not started stays in the list for a later pass.
 */
#include "service/controller/BackupController.h"

#include <exception>

#include "data/SessaoBkp.h"
#include "foundation/LogArquivo.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupThread.h"
#include "service/controller/InstanciaFila.h"
#include "service/controller/TextosFila.h"
#include "service/controller/TransfController.h"

namespace tv {

namespace {

TInstanciaFila<TBackupController>& Instancia() {
    static TInstanciaFila<TBackupController> instancia;
    return instancia;
}

}  // namespace

TBackupController& TBackupController::get() {
    // The transfer controller is passed as a function, so it is looked up at each
    // FilaTransferencia call and not while this controller is being built.
    return Instancia().Obtem([](bool pParado) {
        return new TBackupController([]() -> TTransfController& { return TTransfController::get(); }, pParado);
    });
}

TBackupController* TBackupController::InstanciaCriada() { return Instancia().Criada(); }

TBackupController* TBackupController::InstanciaParaParada(std::chrono::milliseconds pLimite) {
    return Instancia().ParaParada(pLimite);
}

TBackupController::TBackupController(TAcessoTransferencia pTransferencia, bool pNascidoParado)
    : vTransferencia(std::move(pTransferencia)) {
    // A controller born stopped skips the recovery, so it takes up no unfinished run once the stop
    // has begun.
    if (pNascidoParado)
        NasceParado();
    else
        VerificaBackupsNaoConcluidos();
}

// Workers hold a reference to this controller and end through TerminaTrabalhador, so they must be
// joined here, before its members are destroyed.
TBackupController::~TBackupController() { ParaSemLimite(); }

std::unique_ptr<TThreadFila> TBackupController::CriaTrabalhador(std::shared_ptr<TExecucaoBackup> pExecucao) {
    return std::make_unique<TBackupThread>(std::move(pExecucao), *this, [this](TThreadFila& pThread) {
        TerminaTrabalhador(pThread, "ThreadTerminate: Removendo backup finalizado.");
    });
}

std::string TBackupController::IdsDe(const TExecucaoBackup& pExecucao) const { return IdsBackup(pExecucao); }

bool TBackupController::PortaoLivre() {
    TSessaoBkp& sessao = TSessaoBkp::get();
    // The refresh must come first: when it fails, && gives false without reading the count, so an
    // old count of 0 cannot open the gate.
    return sessao.SincronizaDadosSessaoCompartilhada(nullptr) &&
           sessao.InfoExecucoesBackup().CountOfBackupsEmExecucao() == 0;
}

void TBackupController::ProcessaFilaBackup(TDateTime pAgora, TProcessosBO& pProcessos, TSQLConnection& pConexao) {
    try {
        const TPlanoGestao plano = PlanejaFila(RetratoSemTrava(), pAgora, TRegraDuplicada::Encerra);
        AplicaPlano(plano, pAgora,
                    {". Adicionado novamente a fila de execução dos backups após não ter sido concluído.",
                     ". Adicionado a fila de execução dos backups.", ""},
                    [&](TExecucaoBackup& pExecucao) { EncerraDuplicada(pExecucao, pProcessos, pConexao); });

        LogArquivo().Debug(this, "Verificando fila de execução dos backups.");
        // Must stay ahead of front(), which is undefined on an empty list.
        if (plano.Cabeca == TAcaoCabeca::Nenhuma) return;
        LogArquivo().Debug(this, "Quantidade de execuções de backup na fila: " + std::to_string(vListaThread.size()));
        const TThreadFila& cabeca = *vListaThread.front();
        const std::string ids = IdsBackup(cabeca.ID_Backup(), cabeca.ID_Agendamento());
        if (plano.Cabeca == TAcaoCabeca::Iniciar) {
            // A stop that began during this pass leaves the head unstarted.
            if (vParando) return;
            if (PortaoLivre()) {
                if (IniciaCabeca()) LogArquivo().Info(this, "Iniciando execução do backup. " + ids);
            } else {
                LogArquivo().Info(this, ids + ". Não poderá ser iniciado pois existe outro backup em execução no "
                                              "momento.");
            }
        } else {
            LogArquivo().Info(this, "O primeiro backup da fila de execuções já está em andamento. " + ids + ". " +
                                        DescricaoSituacao(cabeca.Situacao()));
        }
    } catch (const std::exception& E) {
        // Ends this pass only; plan steps already applied are not undone here.
        LogArquivo().Erro(this, std::string("Falha na gestão da fila de execução dos backups: ") + E.what());
    }
}

}  // namespace tv
