#include "service/controller/ControladorFila.h"

#include <algorithm>
#include <exception>

#include "data/dao/ConexaoDados.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/LogArquivo.h"
#include "platform/SqlConexao.h"
#include "service/controller/RegraTentativa.h"

namespace tv {

TControladorFila::~TControladorFila() { ParaSemLimite(); }

void TControladorFila::SolicitaParada() {
    vParando = true;
    vParada.Para();
}

bool TControladorFila::Para(std::chrono::milliseconds pLimite) {
    SolicitaParada();
    if (!vTrabalhadores.Aguarda(pLimite)) return false;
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

TRetratoFila TControladorFila::RetratoSemTrava() const {
    TRetratoFila retrato;
    for (const auto& thread : vListaThread)
        retrato.Trabalhadores.push_back({thread->ID_Backup(), thread->ID_Execucao(), thread->Iniciado()});
    for (int i = 0; i < vFila.Count(); ++i) retrato.Fila.push_back(vFila[i]->ID_Backup);
    for (const auto& tentativa : vFilaNaoConcluidos)
        retrato.Tentativas.push_back({tentativa.Execucao->ID_Backup, tentativa.Execucao->ID, tentativa.Momento});
    return retrato;
}

void TControladorFila::TerminaTrabalhador(TThreadFila& pThread, const std::string& pTexto) {
    LogArquivo().Debug(this, pTexto);
    std::unique_ptr<TThreadFila> encerrada;
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        const auto item = std::find_if(vListaThread.begin(), vListaThread.end(),
                                       [&](const auto& t) { return t.get() == &pThread; });
        if (item != vListaThread.end()) {
            encerrada = std::move(*item);
            vListaThread.erase(item);
        }
    }
    vTrabalhadores.Encerrou(std::move(encerrada));
}

void TControladorFila::IniciaCabeca() {
    vTrabalhadores.Iniciando();
    try {
        vListaThread.front()->Start();
    } catch (...) {
        vTrabalhadores.Encerrou(nullptr);  // no thread was made
        throw;
    }
}

void TControladorFila::AdicionaTentativa(std::shared_ptr<TExecucaoBackup> pExecucao, TDateTime pMomento) {
    std::lock_guard<std::mutex> guarda(vTrava);
    vFilaNaoConcluidos.push_back({std::move(pExecucao), pMomento});
}

TPlanoBackup* TControladorFila::ConcedeTentativa(TExecucaoBackup& pExecucao) {
    TPlanoBackup* plano = pExecucao.Backup();
    if (!plano) {
        pExecucao.Observacao = "Não foi possível carregar os dados do backup.";
        return nullptr;
    }
    if (!plano->NovaTentativa) {
        pExecucao.Observacao = "O backup não está configurado para novas tentativas em caso de falhas.";
        return nullptr;
    }
    pExecucao.Tentativa = pExecucao.Tentativa + 1;
    if (pExecucao.Tentativa > plano->Tentativas) {
        pExecucao.Observacao = "O backup atingiu o número máximo de tentativas em caso de falhas.";
        return nullptr;
    }
    return plano;
}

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
            case TDestinoTentativa::Duplicada:
                pDuplicada(execucao);
                break;
            case TDestinoTentativa::Aguarda:
                if (!pTextos.Aguarda.empty() && TentativaDevida(tentativa.Momento, pAgora))
                    LogArquivo().Debug(this, IdsDe(execucao) + pTextos.Aguarda);
                ficam.push_back(std::move(tentativa));
                break;
        }
    }
    vFilaNaoConcluidos = std::move(ficam);

    while (!vFila.Empty()) {
        std::shared_ptr<TExecucaoBackup> execucao = vFila.Extrai(0);
        LogArquivo().Info(this, IdsDe(*execucao) + pTextos.Nova);
        vListaThread.push_back(CriaTrabalhador(std::move(execucao)));
    }
}

void TControladorFila::RecuperaExecucoes(
    const std::string& pCondicao, const TTextosRecuperacao& pTextos,
    const std::function<bool(std::shared_ptr<TExecucaoBackup>, TSQLConnection*)>& pNovaTentativa,
    const std::function<void(TExecucaoBackup&)>& pRecusada) {
    try {
        const std::unique_ptr<TSQLConnection> conexao = ExigeNovaConexaoServico();
        TExecucaoBackupDAO execucaoDAO(conexao.get());
        auto execucoes = execucaoDAO.RetornaLista(pCondicao);
        if (!execucoes) return;
        for (auto& item : *execucoes) {
            std::shared_ptr<TExecucaoBackup> execucao(std::move(item));
            try {
                if (pNovaTentativa(execucao, conexao.get())) continue;
                pRecusada(*execucao);
                execucao->Observacao = pTextos.Recusa + execucao->Observacao;
                LogArquivo().Info(this, IdsDe(*execucao) + ". " + execucao->Observacao);
                execucaoDAO.Atualiza(*execucao, " ID = " + std::to_string(execucao->ID));
            } catch (const std::exception& E) {
                LogArquivo().Erro(this, pTextos.FalhaUma + IdsDe(*execucao) + ". Motivo: " + E.what());
            }
        }
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, pTextos.FalhaTodas + E.what());
    }
}

}  // namespace tv
