/*
 * Takes finished backup runs into a transfer queue and, at each tick, plans that queue and starts
 * or reports the worker at its head. A hand-over saves the run's row first and queues the run only
 * when the save worked. The lists are changed under vTrava, while the hand-over's database work
 * and the recovery stay outside it. The constructor tries the recovery, and the ticks repeat it
 * until it has run in full.
 */
#include "service/controller/TransfController.h"

#include <exception>

#include "data/dao/ConexaoDados.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/BackupController.h"
#include "service/controller/InstanciaFila.h"
#include "service/controller/TextosFila.h"
#include "service/controller/TransfThread.h"

namespace tv {

namespace {

TInstanciaFila<TTransfController>& InstanciaTransf() {
    static TInstanciaFila<TTransfController> instancia;
    return instancia;
}

}  // namespace

TTransfController& TTransfController::get() {
    return InstanciaTransf().Obtem([](bool pParado) {
        // The backup controller is passed as a function and reached only when a run has to go back
        // to it, so making this object does not by itself make the other.
        return new TTransfController([]() -> TBackupController& { return TBackupController::get(); }, pParado);
    });
}

TTransfController* TTransfController::InstanciaCriada() { return InstanciaTransf().Criada(); }

TTransfController* TTransfController::InstanciaParaParada(std::chrono::milliseconds pLimite) {
    return InstanciaTransf().ParaParada(pLimite);
}

// vBackup is set before the recovery runs, because a recovered run whose archive is gone is
// returned through it at once.
TTransfController::TTransfController(TAcessoBackup pBackup, bool pNascidoParado) : vBackup(std::move(pBackup)) {
    if (pNascidoParado)
        NasceParado();
    else
        vRecuperacaoPendente = !VerificaTransferenciasNaoConcluidas();
}

// Stopped here rather than in the base class, since running workers still call back into this
// object, whose own members and overrides are gone by the time a base destructor runs.
TTransfController::~TTransfController() { ParaSemLimite(); }

bool TTransfController::AdicionaBackupFilaTransferencia(const TExecucaoBackup& pExecBackup) {
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico();
        TProcessosBO processos(conexao.get());
        processos.DefineCancelamento(&Parada());  // the hand-over's mirror ends at the stop
        // Fields not copied below keep the model's defaults, so one that the transfer comes to
        // need must be added here.
        auto copia = std::make_shared<TExecucaoBackup>();
        copia->ID = pExecBackup.ID;
        copia->ID_Backup = pExecBackup.ID_Backup;
        copia->ID_Agendamento = pExecBackup.ID_Agendamento;
        copia->Inicio = pExecBackup.Inicio;
        copia->NomeArquivo = pExecBackup.NomeArquivo;
        copia->Tamanho_Arquivo = pExecBackup.Tamanho_Arquivo;
        copia->TamanhoArquivoEmBytes = pExecBackup.TamanhoArquivoEmBytes;
        copia->Senha_Criptografia = pExecBackup.Senha_Criptografia;
        copia->ID_Destino = 1;
        copia->Status = TStatusExecucao::seFilaTransferencia;
        copia->Status_Transf = TStatusTransferencia::stAdicionado;
        copia->Observacao = "Aguardando transferência...";
        // A run at Tentativa 2 enters at 2 when Retornado_Fila_Backup is set, and at 0 otherwise,
        // so attempts spent on the backup alone are not counted against the transfer.
        copia->Tentativa = pExecBackup.Retornado_Fila_Backup ? pExecBackup.Tentativa : 0;
        // Reserved while its row says "transfer queue" and the queue does not
        // hold it yet, so the recovery never takes it up meanwhile.
        const TReserva reserva(*this, copia->ID);
        if (!processos.RegistraExecucaoBackup(copia.get()))
            throw Exception("O registro da execução na fila de transferência não foi gravado.");
        LogArquivo().Info(this, "Backup ID: " + std::to_string(copia->ID_Backup) + " adicionado a fila de transferência.");
        // Declared after the reservation and so released before it: the queue already holds the
        // run when the reservation ends.
        std::lock_guard<std::mutex> guarda(vTrava);
        vFila.Add(std::move(copia));
        return true;
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, "Falha ao adicionar backup a fila de transferência. Backup ID: " +
                                    std::to_string(pExecBackup.ID_Backup) + ". " + E.what());
        return false;
    }
}

void TTransfController::VerificaFilaTransferencia() {
    if (vParando) return;
    // Outside the lock: the recovery may hand runs to the backup queue.
    if (vRecuperacaoPendente && VerificaTransferenciasNaoConcluidas()) vRecuperacaoPendente = false;
    std::lock_guard<std::mutex> guarda(vTrava);
    // Asked again because the stop may have come during the recovery or the wait for the lock.
    if (vParando) return;
    // Joins with vTrava held, which works because a worker hands itself over as its last act and
    // needs this lock no more.
    vTrabalhadores.Recolhe();
    const TDateTime agora = Now();
    try {
        // One new run and two retries are logged as 3; with nothing but workers listed the line
        // still appears, showing 0.
        if (!vFila.Empty() || !vFilaNaoConcluidos.empty() || !vListaThread.empty())
            LogArquivo().Debug(this, std::to_string(vFila.Count() + static_cast<int>(vFilaNaoConcluidos.size())) +
                                         " backup(s) a serem adicionados na fila de transferência.");
        ProcessaFilaTransferencia(agora);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Erro ao verificar fila de transferência: ") + E.what());
    }
    vDataHoraUltimaVerificacaoFila = agora;
}

std::unique_ptr<TThreadFila> TTransfController::CriaTrabalhador(std::shared_ptr<TExecucaoBackup> pExecucao) {
    // The handler captures this controller and runs on the worker's thread, so the controller must
    // outlive each worker it starts.
    return std::make_unique<TTransfThread>(std::move(pExecucao), *this, [this](TThreadFila& pThread) {
        TerminaTrabalhador(pThread, "ThreadTerminate: Removendo transferência finalizada.");
    });
}

std::string TTransfController::IdsDe(const TExecucaoBackup& pExecucao) const { return IdsTransferencia(pExecucao); }

void TTransfController::ProcessaFilaTransferencia(TDateTime pAgora) {
    LogArquivo().Debug(this, "Iniciando gestão da fila de transferência.");
    try {
        // A due attempt of a plan with another run here waits for it.
        const TPlanoGestao plano = PlanejaFila(RetratoSemTrava(), pAgora, TRegraDuplicada::Aguarda);
        AplicaPlano(plano, pAgora,
                    {". Adicionado novamente a fila de execução das transferências após não ter sido concluído.",
                     ". Adicionado a fila de execução das transferências.",
                     ". Foi identificado que já existe uma transferência para o mesmo backup ID em execução ou "
                     "aguardando na fila para execução. Aguardando o seu término."},
                    [](TExecucaoBackup&) {});

        LogArquivo().Debug(this, "Verificando fila de execução das transferências.");
        // Leaves before front() is called, which is undefined on an empty list.
        if (plano.Cabeca == TAcaoCabeca::Nenhuma) return;
        LogArquivo().Info(this, "Quantidade de execuções de transferências na fila: " +
                                    std::to_string(vListaThread.size()));
        const TThreadFila& cabeca = *vListaThread.front();
        const std::string ids = IdsTransferencia(cabeca.ID_Backup(), cabeca.ID_Agendamento(), cabeca.ID_Destino());
        if (plano.Cabeca == TAcaoCabeca::Iniciar) {
            // A stop that came while the plan was applied leaves the head unstarted; past this
            // check, the log line is written only if IniciaCabeca reports a start.
            if (vParando) return;
            if (IniciaCabeca()) LogArquivo().Info(this, "Transferência iniciada. " + ids);
        } else {
            // Reads the copy the worker published, as the run itself belongs to the worker's
            // thread.
            LogArquivo().Info(this, "Backup já está em processo de execução da transferência. " + ids + ". " +
                                        DescricaoSituacao(cabeca.Situacao()));
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha na gestão da fila de execução das transferências: ") + E.what());
    }
}

}  // namespace tv
