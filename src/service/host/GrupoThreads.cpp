/*
 * Runs functions on threads that each stop their own signal, Fim, when done. Inicia and Aguarda
 * join the threads whose signal is stopped; a shutdown calls Fecha first, then Aguarda.
 */
#include "service/host/GrupoThreads.h"

#include <exception>
#include <vector>

#include "foundation/LogArquivo.h"
#include "platform/Relogio.h"

namespace tv {

TGrupoThreads::~TGrupoThreads() {
    std::lock_guard<std::mutex> guarda(vTrava);
    JuntaTerminadas();
    // Destroying a std::thread that is still joinable calls std::terminate. Once detached, the
    // wrapper uses only its captured values, not this group.
    for (auto& item : vItens) item.Thread.detach();
}

void TGrupoThreads::Inicia(const std::string& pNome, std::function<void()> pFuncao) {
    auto fim = std::make_shared<TSinalParada>();
    std::lock_guard<std::mutex> guarda(vTrava);
    JuntaTerminadas();
    if (vFechado) return;
    std::thread thread([pNome, fim, funcao = std::move(pFuncao)] {
        try {
            funcao();
        } catch (const std::exception& E) {
            LogArquivo().Erro(OrigemLog::Classe("TGrupoThreads"), "Falha na thread " + pNome + ": " + E.what());
        } catch (...) {
            LogArquivo().Erro(OrigemLog::Classe("TGrupoThreads"), "Falha na thread " + pNome + ".");
        }
        fim->Para();
    });
    vItens.push_back({std::move(thread), std::move(fim)});
}

void TGrupoThreads::Fecha() {
    std::lock_guard<std::mutex> guarda(vTrava);
    vFechado = true;
}

bool TGrupoThreads::Aguarda(std::chrono::milliseconds pLimite) {
    // Copies of the signals let the wait run without the lock, so Inicia is not blocked and may
    // erase items meanwhile.
    std::vector<std::shared_ptr<TSinalParada>> fins;
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        for (const auto& item : vItens) fins.push_back(item.Fim);
    }
    const auto relogio = RelogioAtual();
    // One deadline covers all the threads: with a 10 s limit, 7 s spent on the first leave 3 s for
    // the second.
    const TInstante limite = relogio->Continuo() + pLimite;
    bool todas = true;
    for (const auto& fim : fins)
        if (!fim->Parado() && !relogio->AguardaAte(limite, fim.get())) todas = false;
    std::lock_guard<std::mutex> guarda(vTrava);
    JuntaTerminadas();
    return todas;
}

size_t TGrupoThreads::Quantidade() const {
    std::lock_guard<std::mutex> guarda(vTrava);
    return vItens.size();
}

void TGrupoThreads::JuntaTerminadas() {
    for (auto item = vItens.begin(); item != vItens.end();) {
        if (!item->Fim->Parado()) {
            ++item;
            continue;
        }
        item->Thread.join();
        item = vItens.erase(item);
    }
}

}  // namespace tv
