#include "service/controller/ThreadFila.h"

#include <pthread.h>

#include <exception>

#include "data/dao/ConexaoDados.h"
#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"
#include "platform/SqlConexao.h"

namespace tv {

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
    vThread = std::thread([this] { Corre(); });
    vIniciado = true;
}

void TThreadFila::Junta() {
    std::lock_guard<std::mutex> guarda(vTravaInicio);
    if (vThread.joinable() && vThread.get_id() != std::this_thread::get_id()) vThread.join();
}

TThreadFila::TSituacao TThreadFila::Situacao() const {
    std::lock_guard<std::mutex> guarda(vTravaSituacao);
    return vSituacao;
}

void TThreadFila::PublicaSituacao() {
    TSituacao situacao;
    if (vExecucaoBackup) {
        situacao.Status = vExecucaoBackup->Status;
        situacao.Status_Transf = vExecucaoBackup->Status_Transf;
        situacao.Observacao = vExecucaoBackup->Observacao;
    }
    situacao.Erro = vErro;
    std::lock_guard<std::mutex> guarda(vTravaSituacao);
    vSituacao = std::move(situacao);
}

bool TThreadFila::AguardaBancoServico(TSQLConnection& pConexao) {
    constexpr std::chrono::seconds Intervalo{5};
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
        if (RelogioAtual()->Aguarda(Intervalo, &vParada)) return false;
    }
}

void TThreadFila::Corre() {
    pthread_setname_np(pthread_self(), vTextos.Nome.substr(0, 15).c_str());
    try {
        Execute();
    } catch (const std::exception& E) {
        LogArquivo().ErroExcecao(this, E);
    } catch (...) {
        LogArquivo().Erro(this, "Falha desconhecida na thread " + vTextos.Nome + ".");
    }
    if (vAoTerminar) vAoTerminar(*this);
}

void TThreadFila::Execute() {
    std::unique_ptr<TSQLConnection> conexao;
    TPlanoBackup* plano = nullptr;
    bool preparado = false;
    bool feito = false;
    try {
        conexao = ExigeNovaConexaoServico();
        Prepara(*conexao);
        preparado = true;
        if (!vExecucaoBackup) {
            vErro = vTextos.SemExecucao;
        } else if (!(plano = vExecucaoBackup->Backup())) {
            vErro = "Não foi possível carregar os dados do backup.";
        } else {
            feito = Etapas(*conexao, *plano);
        }
    } catch (const std::exception& E) {
        vErro = E.what();
        LogArquivo().Erro(this, vTextos.Excecao + vErro);
    }
    PublicaSituacao();

    try {
        if (!feito) {
            if (vExecucaoBackup && plano && preparado) {
                // Another attempt, or the failure, is decided and recorded
                // only with the service database answering.
                if (vParada.Parado() || !AguardaBancoServico(*conexao))
                    LogArquivo().Info(this, Ids(*vExecucaoBackup) + vTextos.Interrompida);
                else
                    Falhou(*conexao, *plano);
            } else {
                vErro = "Execução/Backup não carregado. " + vErro;
                LogArquivo().Erro(this, vErro);
            }
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, vTextos.Excecao + E.what());
    }
    try {
        // The run is no longer this worker's: a queue holds it, the transfer
        // queue keeps a copy, or its row is final.
        vExecucaoBackup.reset();
        PublicaSituacao();
        Libera(conexao.get());
        if (conexao) conexao->Close();
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, vTextos.Finally + E.what());
    }
}

}  // namespace tv
