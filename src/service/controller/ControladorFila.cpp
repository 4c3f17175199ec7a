#include "service/controller/ControladorFila.h"

#include <algorithm>

#include "foundation/LogArquivo.h"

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

}  // namespace tv
