/*
 * Carries one run from start to end on its own thread. Corre guards Execute, which has Inicia
 * attach and reload the plan, runs Etapas, sends an unfinished run to EncerraFalha, and at the end
 * drops the run and calls Libera. Database outages are waited out in short pauses that the stop
 * signal in vParada can end. Other threads read the worker's progress through Situacao, a copy
 * kept under vTravaSituacao, while the run itself stays with the worker.
 */
#include "service/controller/ThreadFila.h"

#include <pthread.h>

#include <exception>

#include "data/dao/ConexaoDados.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"
#include "service/controller/RegraTentativa.h"
#include "service/controller/TextosFila.h"

namespace tv {

// The ids are copied because the run is let go before the worker ends. They are read from
// vExecucaoBackup, which must therefore be declared before them in the class. Publishing here
// gives Situacao an answer before the thread starts.
TThreadFila::TThreadFila(std::shared_ptr<TExecucaoBackup> pExecucao, TAoTerminar pAoTerminar, TTextos pTextos,
                         const TSinalParada& pParada)
    : vExecucaoBackup(std::move(pExecucao)),
      vID_Backup(vExecucaoBackup ? vExecucaoBackup->ID_Backup : 0),
      vID_Agendamento(vExecucaoBackup ? vExecucaoBackup->ID_Agendamento : 0),
      vID_Destino(vExecucaoBackup ? vExecucaoBackup->ID_Destino : 0),
      vID_Execucao(vExecucaoBackup ? vExecucaoBackup->ID : 0),
      vTextos(std::move(pTextos)),
      vParada(pParada),
      vAoTerminar(std::move(pAoTerminar)) {
    PublicaSituacao();
}

TThreadFila::~TThreadFila() { Junta(); }

void TThreadFila::Start() {
    std::lock_guard<std::mutex> guarda(vTravaInicio);
    if (vIniciado.load()) return;
    // The flag is set after the thread exists, so if creating it throws, the worker still counts
    // as not started and Start may be called again.
    vThread = std::thread([this] { Corre(); });
    vIniciado = true;
}

void TThreadFila::Junta() {
    std::lock_guard<std::mutex> guarda(vTravaInicio);
    // A thread cannot join itself, so a call from the worker's own thread returns without waiting.
    // A worker never started has nothing to join.
    if (vThread.joinable() && vThread.get_id() != std::this_thread::get_id()) vThread.join();
}

TThreadFila::TSituacao TThreadFila::Situacao() const {
    std::lock_guard<std::mutex> guarda(vTravaSituacao);
    return vSituacao;
}

// Call it from the thread that holds the run, because the run's fields are read without a lock.
// The lock covers just the final move, so readers wait briefly. Without a run the snapshot has
// default fields and the last error text.
void TThreadFila::PublicaSituacao() {
    TSituacao situacao;
    if (vExecucaoBackup) {
        situacao.ID_Execucao = vExecucaoBackup->ID;
        situacao.Status = vExecucaoBackup->Status;
        situacao.Status_Transf = vExecucaoBackup->Status_Transf;
        situacao.Observacao = vExecucaoBackup->Observacao;
    }
    situacao.Erro = vErro;
    std::lock_guard<std::mutex> guarda(vTravaSituacao);
    vSituacao = std::move(situacao);
}

namespace {

constexpr std::chrono::seconds IntervaloBancoServico{5};

// Whether a new attachment to the service database opens now. A worker
// asks again every few seconds while the database is away: the failed open
// is said once a spell (TRegistroFalha::PorSurto), its own wait once.
bool BancoServicoResponde() {
    // Uses an attachment of its own, closed on return, so the answer does not depend on the state
    // of the worker's connection. Inicia uses it to tell an outage from a plan that cannot be
    // read.
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
        return conexao->Connected();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Returns true once the connection works and false when the stop arrives during a pause. The first
// try comes before any pause, so an answering database costs no delay. There is no limit on the
// number of tries.
bool TThreadFila::AguardaBancoServico(TSQLConnection& pConexao) {
    bool avisado = false;
    for (;;) {
        try {
            if (!pConexao.VerificaLigacao()) pConexao.Open();
            if (avisado) LogArquivo().Info(this, "Banco de dados do serviço disponível novamente.");
            return true;
        } catch (const std::exception& E) {
            // Whatever is left of the attachment goes; the next try attaches anew.
            pConexao.Close();
            if (!avisado)
                LogArquivo().Erro(this, (vExecucaoBackup ? Ids(*vExecucaoBackup) + ". " : std::string()) +
                                            "Banco de dados do serviço indisponível; aguardando para registrar "
                                            "a execução. Motivo: " + E.what());
            avisado = true;
        }
        if (RelogioAtual()->Aguarda(IntervaloBancoServico, &vParada)) return false;
    }
}

void TThreadFila::Corre() {
    // Linux allows 15 characters plus the terminator; a longer name would be refused and the
    // thread left unnamed.
    pthread_setname_np(pthread_self(), vTextos.Nome.substr(0, 15).c_str());
    try {
        Execute();
    } catch (const std::exception& E) {
        LogArquivo().ErroExcecao(this, E);
    } catch (...) {
        LogArquivo().Erro(this, "Falha desconhecida na thread " + vTextos.Nome + ".");
    }
    // Runs on the worker's own thread, whether Execute returned or threw, so the owner always
    // hears of the end. It stands outside the try blocks, so the callback must not throw.
    if (vAoTerminar) vAoTerminar(*this);
}

// Repeats attach, Prepara and plan reload until all three succeed, the stop arrives, or the tries
// run out. On Pronto a null pPlano means there is no run or its plan was not found; on Falhou,
// vErro holds the last reason.
TThreadFila::TInicio TThreadFila::Inicia(std::unique_ptr<TSQLConnection>& pConexao, bool& pPreparado,
                                         TPlanoBackup*& pPlano) {
    // Tries with the database answering before the run goes back to its queue.
    constexpr int TentativasComBanco = 3;
    int falhasComBanco = 0;
    bool avisado = false;
    for (;;) {
        try {
            if (!pConexao)
                pConexao = ExigeNovaConexaoServico(TRegistroFalha::PorSurto);
            else if (!pConexao->VerificaLigacao())
                pConexao->Open();
            // The flag outlives the loop's rounds, so a Prepara that succeeded is not repeated
            // when a later step fails. Execute also needs it to choose what Libera receives.
            if (!pPreparado) {
                Prepara(*pConexao);
                pPreparado = true;
            }
            pPlano = vExecucaoBackup ? vExecucaoBackup->RecarregaBackup() : nullptr;
            if (avisado) LogArquivo().Info(this, "Banco de dados do serviço disponível novamente.");
            // Drops the text of an earlier failed round, which would otherwise show as the error
            // of a run that started well.
            vErro.clear();
            return TInicio::Pronto;
        } catch (const std::exception& E) {
            if (pConexao) pConexao->Close();
            vErro = E.what();
            if (!avisado)
                LogArquivo().Erro(this, (vExecucaoBackup ? Ids(*vExecucaoBackup) + ". " : std::string()) +
                                            "Não foi possível iniciar a execução: banco de dados do serviço "
                                            "indisponível ou plano ilegível; aguardando. Motivo: " + vErro);
            avisado = true;
            // The probe comes first so that failures during an outage are not counted. After ten
            // rounds without a database, three more with it answering are still needed to give up.
            // The count is not reset by an outage in between.
            if (BancoServicoResponde() && ++falhasComBanco >= TentativasComBanco) return TInicio::Falhou;
        }
        if (RelogioAtual()->Aguarda(IntervaloBancoServico, &vParada)) return TInicio::Parado;
    }
}

bool TThreadFila::InterrompidaPelaParada() const { return vParada.Parado(); }

void TThreadFila::RegistraInterrupcao(TSQLConnection&) {
    // Only logs; the row is left as it stands.
    LogArquivo().Info(this, Ids(*vExecucaoBackup) + vTextos.Interrompida);
}

void TThreadFila::GravaInterrupcao(TSQLConnection& pConexao) {
    TExecucaoBackup& execucao = *vExecucaoBackup;
    try {
        // Writes the run as it is in memory, so its fields must be set before the call. A failed
        // write is logged and not thrown, and the snapshot is published either way.
        TExecucaoBackupDAO(&pConexao).Atualiza(execucao, TCondicao(" ID = " + std::to_string(execucao.ID)));
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, Ids(execucao) + ". Não foi possível registrar a interrupção da execução. Motivo: " +
                                    E.what());
    }
    PublicaSituacao();
}

// Settles a run whose steps did not finish. Falhou decides its fate and returns true when that is
// done; false or an exception leads to another round, up to three, with a pause between them. Time
// spent waiting for the database does not use up rounds.
void TThreadFila::EncerraFalha(TSQLConnection& pConexao, TPlanoBackup& pPlano) {
    // Cut short by the stop, the attempt has not failed.
    if (InterrompidaPelaParada()) {
        RegistraInterrupcao(pConexao);
        return;
    }
    // Rounds of an end whose row could not be written.
    constexpr int Rodadas = 3;
    for (int rodada = 1;; ++rodada) {
        // Another attempt, or the failure, is decided and recorded only with
        // the service database answering.
        if (vParada.Parado() || !AguardaBancoServico(pConexao)) {
            LogArquivo().Info(this, Ids(*vExecucaoBackup) + vTextos.Interrompida);
            return;
        }
        try {
            if (Falhou(pConexao, pPlano)) return;
        } catch (const std::exception& E) {
            LogArquivo().Erro(this, vTextos.Excecao + E.what());
        }
        // The run may have been handed over before the exception came. Another round would then
        // work on a null run.
        if (!vExecucaoBackup) return;  // placed after all
        if (rodada == Rodadas) {
            LogArquivo().Erro(this, Ids(*vExecucaoBackup) +
                                        ". Não foi possível registrar o fim da execução com falha; a execução será "
                                        "retomada pela recuperação a partir do seu registro.");
            return;
        }
        if (RelogioAtual()->Aguarda(IntervaloBancoServico, &vParada)) {
            LogArquivo().Info(this, Ids(*vExecucaoBackup) + vTextos.Interrompida);
            return;
        }
    }
}

// Every outcome of Inicia passes through the closing block, so Libera is reached even when a
// branch above throws a standard exception.
void TThreadFila::Execute() {
    std::unique_ptr<TSQLConnection> conexao;
    TPlanoBackup* plano = nullptr;
    bool preparado = false;
    const TInicio inicio = Inicia(conexao, preparado, plano);
    try {
        if (inicio == TInicio::Parado) {
            if (vExecucaoBackup) LogArquivo().Info(this, Ids(*vExecucaoBackup) + vTextos.Interrompida);
        } else if (inicio == TInicio::Falhou) {
            if (vExecucaoBackup) {
                LogArquivo().Erro(this, Ids(*vExecucaoBackup) + ". Execução devolvida à fila para nova tentativa "
                                                                "sem alterar o seu registro. Motivo: " + vErro);
                // The move gives up the worker's hold on the run, so the log line that needs its
                // ids comes first.
                Devolve(std::move(vExecucaoBackup), MinutosEntreTentativasPadrao);
            }
        } else if (!vExecucaoBackup) {
            vErro = "Execução/Backup não carregado. " + vTextos.SemExecucao;
            LogArquivo().Erro(this, vErro);
        } else if (!plano || (ExigePlanoAtivo() && !plano->Ativo)) {
            // A missing plan ends the run in every case, an inactive one only when ExigePlanoAtivo
            // says so. Neither gets another attempt.
            vErro = plano ? TextoPlanoInativo(*plano) : TextoPlanoExcluido(vExecucaoBackup->ID_Backup);
            LogArquivo().Erro(this, Ids(*vExecucaoBackup) + ". " + vErro);
            Encerra(*conexao, vErro);
        } else {
            bool feito = false;
            try {
                feito = Etapas(*conexao, *plano);
            } catch (const EParada& E) {
                // A step the stop ended where it stood (a cloud call, a
                // pause): no failure to log; the end below records the
                // interruption.
                vErro = E.what();
            } catch (const std::exception& E) {
                vErro = E.what();
                LogArquivo().Erro(this, vTextos.Excecao + vErro);
            }
            // Makes the outcome and error visible before EncerraFalha, which may wait a long time
            // for the database.
            PublicaSituacao();
            if (!feito) EncerraFalha(*conexao, *plano);
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, vTextos.Excecao + E.what());
    }
    try {
        // The run is no longer this worker's: a queue holds it, the transfer
        // queue keeps a copy, or its row is final.
        vExecucaoBackup.reset();
        PublicaSituacao();
        // Libera gets a connection only if Prepara succeeded and the attachment is still open;
        // otherwise it gets null and must cope with that. It has to run before the connection is
        // closed.
        Libera(preparado && conexao && conexao->Connected() ? conexao.get() : nullptr);
        if (conexao) conexao->Close();
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, vTextos.Finally + E.what());
    }
}

}  // namespace tv
