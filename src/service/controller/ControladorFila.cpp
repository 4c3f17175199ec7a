/*
 * Keeps the runs of a queue and moves them between its lists: new runs in vFila, retries with
 * their due moment in vFilaNaoConcluidos, workers in vListaThread, plus the ids reserved while a
 * run is between lists. These lists are shared between threads under vTrava; methods named
 * SemTrava, and those that apply a plan or start a worker, leave the locking to their caller. A
 * pass turns due retries and new runs into workers, and a finished worker leaves the list for
 * vTrabalhadores, which the stop waits on. Recovery brings back runs known only by their database
 * row.
 */
#include "service/controller/ControladorFila.h"

#include <algorithm>
#include <exception>

#include "data/dao/ConexaoDados.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/FalhasRepetidas.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/bo/ProcessosBO.h"
#include "service/controller/EncerramentoFalha.h"
#include "service/controller/InstanciaFila.h"
#include "service/controller/RegraTentativa.h"
#include "service/controller/TextosFila.h"

namespace tv {

// Converts to false in two cases: the id is already held, or it is zero or less and cannot be
// reserved. A caller that must tell them apart tests the id itself, as
// RetornaBackupFilaNaoConcluido does.
TControladorFila::TReserva::TReserva(TControladorFila& pControlador, int32_t pID)
    : vControlador(pControlador), vID(pID) {
    if (pID <= 0) return;
    // The check and the insertion share one lock; otherwise two threads could both find the id
    // free and queue the same run twice.
    std::lock_guard<std::mutex> guarda(vControlador.vTrava);
    if (vControlador.RetidaSemTrava(pID)) return;
    vControlador.vReservadas.insert(pID);
    vReservada = true;
}

// Takes the lock again, and a std::mutex is not recursive: a reservation must not end while its
// thread holds vTrava.
TControladorFila::TReserva::~TReserva() {
    if (!vReservada) return;
    std::lock_guard<std::mutex> guarda(vControlador.vTrava);
    const auto item = vControlador.vReservadas.find(vID);
    if (item != vControlador.vReservadas.end()) vControlador.vReservadas.erase(item);
}

// Waits however long the workers take, since they come back to the lock and the lists in
// TerminaTrabalhador.
TControladorFila::~TControladorFila() { ParaSemLimite(); }

// Sets the same marks as SolicitaParada but without the lock, so it suits only a controller that
// no other thread uses yet.
void TControladorFila::NasceParado() {
    vParando = true;
    vTrabalhadores.Encerra();
    vParada.Para();
}

void TControladorFila::SolicitaParada(std::chrono::milliseconds pLimite) {
    std::unique_lock<std::mutex> trava(vTrava, std::defer_lock);
    // A tick holds the lock for its whole pass: once the stop holds it, the
    // tick in progress is over and every later one sees the flag.
    if (!TravaComLimite(trava, pLimite))
        LogArquivo().Alerta(this, "Parada sem aguardar a verificação da fila em andamento.");
    // Reached even when the lock was not obtained: a tick that hangs delays the stop by the limit
    // at most.
    vParando = true;
    vTrabalhadores.Encerra();
    vParada.Para();
}

bool TControladorFila::Para(std::chrono::milliseconds pLimite) {
    const auto limite = std::chrono::steady_clock::now() + pLimite;
    SolicitaParada(pLimite);
    // One limit covers both waits. With 10 s given and 4 s spent on the lock, 6 s remain for the
    // workers; if the lock took longer than the limit, the rest is zero, not negative.
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(std::chrono::steady_clock::duration::zero(), limite - std::chrono::steady_clock::now()));
    // On false some workers have not ended, so nothing is collected; a later call can wait again.
    if (!vTrabalhadores.Aguarda(resta)) return false;
    vTrabalhadores.Recolhe();
    return true;
}

void TControladorFila::ParaSemLimite() {
    SolicitaParada();
    vTrabalhadores.AguardaSemLimite();
    vTrabalhadores.Recolhe();
}

TRetratoFila TControladorFila::Retrato() const {
    std::lock_guard<std::mutex> guarda(vTrava);
    return RetratoSemTrava();
}

TDateTime TControladorFila::UltimaVerificacao() const {
    std::lock_guard<std::mutex> guarda(vTrava);
    return vDataHoraUltimaVerificacaoFila;
}

// The caller holds vTrava. The result is made of copied values, so it can be read after the lock
// is released.
TRetratoFila TControladorFila::RetratoSemTrava() const {
    TRetratoFila retrato;
    for (const auto& thread : vListaThread)
        retrato.Trabalhadores.push_back({thread->ID_Backup(), thread->ID_Execucao(), thread->Iniciado()});
    for (int i = 0; i < vFila.Count(); ++i) retrato.Fila.push_back(vFila[i]->ID_Backup);
    for (const auto& tentativa : vFilaNaoConcluidos)
        retrato.Tentativas.push_back({tentativa.Execucao->ID_Backup, tentativa.Execucao->ID, tentativa.Momento});
    return retrato;
}

// The caller holds vTrava. Ids of zero or less never count as held, so that runs without a valid
// id are not taken for one another. The reservations, workers, new runs and retries are all
// searched, because a run may be in any of them.
bool TControladorFila::RetidaSemTrava(int32_t pID) const {
    if (pID <= 0) return false;
    if (vReservadas.count(pID) > 0) return true;
    for (const auto& thread : vListaThread)
        if (thread->ID_Execucao() == pID || thread->Situacao().ID_Execucao == pID) return true;
    for (int i = 0; i < vFila.Count(); ++i)
        if (vFila[i]->ID == pID) return true;
    return std::any_of(vFilaNaoConcluidos.begin(), vFilaNaoConcluidos.end(),
                       [&](const TTentativa& t) { return t.Execucao->ID == pID; });
}

void TControladorFila::TerminaTrabalhador(TThreadFila& pThread, const std::string& pTexto) {
    LogArquivo().Debug(this, pTexto);
    std::unique_ptr<TThreadFila> encerrada;
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        const auto item = std::find_if(vListaThread.begin(), vListaThread.end(),
                                       [&](const auto& t) { return t.get() == &pThread; });
        if (item != vListaThread.end()) {
            // Moved out before the erase, which would otherwise destroy the worker while its end
            // is still being handled. It is handed over after the lock is released; a worker not
            // found in the list goes on as null.
            encerrada = std::move(*item);
            vListaThread.erase(item);
        }
    }
    vTrabalhadores.Encerrou(std::move(encerrada));
}

// The caller holds vTrava and makes sure the list is not empty, since front() has no check of its
// own. The stop flag is tested first because a yes from Iniciando has to be matched by a call to
// Encerrou.
bool TControladorFila::IniciaCabeca() {
    if (vParando || !vTrabalhadores.Iniciando()) return false;
    try {
        vListaThread.front()->Start();
    } catch (...) {
        vTrabalhadores.Encerrou(nullptr);  // no thread was made
        // The worker stays at the head of the list; what becomes of it is up to the caller that
        // receives the exception.
        throw;
    }
    return true;
}

// Takes vTrava itself, so it must not be called with the lock held.
void TControladorFila::AdicionaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento) {
    std::lock_guard<std::mutex> guarda(vTrava);
    vFilaNaoConcluidos.push_back({std::move(pExecucao), pMomento});
}

void TControladorFila::DevolveTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, int32_t pMinutos) {
    AdicionaTentativa(std::move(pExecucao), MomentoTentativa(Now(), pMinutos));
}

// A null result means no further attempt, with the reason left in Observacao for the caller to log
// or save.
TPlanoBackup* TControladorFila::ConcedeTentativa(TExecucaoBackup& pExecucao, bool pExigeAtivo) {
    // Read anew: a plan deleted or paused since the run began gets no more
    // attempts of it.
    TPlanoBackup* plano = pExecucao.RecarregaBackup();
    if (!plano) {
        pExecucao.Observacao = TextoPlanoExcluido(pExecucao.ID_Backup);
        return nullptr;
    }
    if (pExigeAtivo && !plano->Ativo) {
        pExecucao.Observacao = TextoPlanoInativo(*plano);
        return nullptr;
    }
    if (!plano->NovaTentativa) {
        pExecucao.Observacao = "O backup não está configurado para novas tentativas em caso de falhas.";
        return nullptr;
    }
    // Counted before the comparison: with a maximum of 3, a run at 2 becomes 3 and is granted, and
    // the next failure makes it 4 and is refused. The refused run keeps the 4.
    pExecucao.Tentativa = pExecucao.Tentativa + 1;
    if (pExecucao.Tentativa > plano->Tentativas) {
        pExecucao.Observacao = "O backup atingiu o número máximo de tentativas em caso de falhas.";
        return nullptr;
    }
    return plano;
}

TDateTime TControladorFila::PreparaRetomada(TExecucaoBackup& pExecucao, bool pInterrompida,
                                            const TTextosRetomada& pTextos) {
    // A run cut short by the stop is due at once; one that was only waiting gets its moment from
    // the time saved in its row.
    const TDateTime momento = pInterrompida ? Now() : MomentoRetomada(pExecucao.HoraTentativa, Now());
    pExecucao.Observacao = pExecucao.Tentativa > 0
                               ? pTextos.Aguardando + " Tentativa: " + std::to_string(pExecucao.Tentativa)
                               : pTextos.Aguardando;
    pExecucao.HoraTentativa = HoraTentativaTexto(momento);
    LogArquivo().Info(this, IdsDe(pExecucao) +
                                (pInterrompida ? pTextos.Interrompida + ", sem contar nova tentativa. Tentativa: "
                                               : pTextos.Aguardava + ", sem contar nova tentativa. Hora tentativa: " +
                                                     pExecucao.HoraTentativa + ". Tentativa: ") +
                                std::to_string(pExecucao.Tentativa));
    return momento;
}

// The plan's entries match vFilaNaoConcluidos by position, so the lock must be held from the
// making of the plan until this ends. The workers are only created here; IniciaCabeca starts them.
void TControladorFila::AplicaPlano(const TPlanoGestao& pPlano, TDateTime pAgora, const TTextosGestao& pTextos,
                                   const std::function<void(TExecucaoBackup&)>& pDuplicada) {
    std::vector<TTentativa> ficam;
    for (size_t i = 0; i < vFilaNaoConcluidos.size(); ++i) {
        TTentativa& tentativa = vFilaNaoConcluidos[i];
        TExecucaoBackup& execucao = *tentativa.Execucao;
        switch (pPlano.Tentativas.at(i)) {
            case TDestinoTentativa::NovoTrabalhador:
                LogArquivo().Info(this, IdsDe(execucao) + pTextos.Retomada);
                vListaThread.push_back(CriaTrabalhador(std::move(tentativa.Execucao)));
                break;
            // Not kept in ficam, so the duplicate leaves the retries when the list is replaced
            // below.
            case TDestinoTentativa::Duplicada:
                pDuplicada(execucao);
                break;
            case TDestinoTentativa::Aguarda:
                // Logged only for a retry whose time has come but which still has to wait; an
                // empty text turns the message off.
                if (!pTextos.Aguarda.empty() && TentativaDevida(tentativa.Momento, pAgora))
                    LogArquivo().Debug(this, IdsDe(execucao) + pTextos.Aguarda);
                ficam.push_back(std::move(tentativa));
                break;
        }
    }
    vFilaNaoConcluidos = std::move(ficam);

    // New runs become workers after the retries of the same pass. As IniciaCabeca starts the head
    // of the list, those retries go first.
    while (!vFila.Empty()) {
        std::shared_ptr<TExecucaoBackup> execucao = vFila.Extrai(0);
        LogArquivo().Info(this, IdsDe(*execucao) + pTextos.Nova);
        vListaThread.push_back(CriaTrabalhador(std::move(execucao)));
    }
}

// True when the list was read and no run in it failed to be handled; false tells the caller that
// something is left for another try.
bool TControladorFila::RecuperaExecucoes(
    const std::string& pFiltro, const TTextosRecuperacao& pTextos,
    const std::function<bool(std::shared_ptr<TExecucaoBackup>, TSQLConnection*)>& pNovaTentativa,
    const std::function<void(TExecucaoBackup&)>& pRecusada) {
    bool inteira = true;
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
        TExecucaoBackupDAO execucaoDAO(conexao.get());
        auto execucoes = execucaoDAO.RetornaLista(pFiltro + " ORDER BY ID");
        FalhasRepetidas().Cessou(this, 0, pTextos.FalhaTodas, pTextos.Voltou);
        if (!execucoes) return true;
        for (const auto& lida : *execucoes) {
            // Held for the whole turn of the loop: the id is still reserved when the callback
            // queues the run, so there is no gap in which another thread could take it.
            const TReserva reserva(*this, lida->ID);
            if (!reserva) continue;  // a run here holds it
            std::shared_ptr<TExecucaoBackup> execucao;
            try {
                // As it stands now that nothing here may change it: a worker
                // or a hand-over may have moved it on since the list was read.
                execucao = execucaoDAO.Retorna(" ID = " + std::to_string(lida->ID) + " AND (" + pFiltro + ")");
                if (!execucao) continue;
                // The callback gets its own copy of the pointer, so a refused run is still here to
                // be closed, with the refusal's reason in Observacao.
                if (pNovaTentativa(execucao, conexao.get())) continue;
                pRecusada(*execucao);
                execucao->Observacao = pTextos.Recusa + execucao->Observacao;
                LogArquivo().Info(this, IdsDe(*execucao) + ". " + execucao->Observacao);
                TProcessosBO processos(conexao.get());
                if (!EncerraExecucaoComFalha(this, *execucao, processos, *conexao)) inteira = false;
            } catch (const std::exception& E) {
                // Caught inside the loop so that one run's failure does not keep the following
                // ones from being recovered.
                inteira = false;
                // When the second reading itself threw, execucao is still null and the ids come
                // from the list's copy.
                LogArquivo().Erro(this, pTextos.FalhaUma + IdsDe(execucao ? *execucao : *lida) +
                                            ". Motivo: " + E.what());
            }
        }
    } catch (const std::exception& E) {
        FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, 0, pTextos.FalhaTodas, pTextos.FalhaTodas + E.what());
        return false;
    }
    return inteira;
}

}  // namespace tv
