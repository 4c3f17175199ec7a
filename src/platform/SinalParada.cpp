/*
 * Keeps a list of functions under one mutex and runs them when the stop comes; an inscription
 * remembers its place in the list and erases that entry when released.
 */
#include "platform/SinalParada.h"

#include <utility>

namespace tv {

void TSinalParada::Para() {
    std::lock_guard<std::mutex> guarda(vTrava);
    if (vParado.exchange(true)) return;
    for (auto& aoParar : vAoParar) aoParar();
}

TSinalParada::TInscricao TSinalParada::Inscreve(std::function<void()> pAoParar) const {
    TInscricao inscricao;
    std::lock_guard<std::mutex> guarda(vTrava);
    // Tested under the lock that Para holds, so a function is either listed before the stop or
    // called here.
    if (vParado.load()) {
        pAoParar();
        return inscricao;
    }
    inscricao.vSinal = this;
    inscricao.vPosicao = vAoParar.insert(vAoParar.end(), std::move(pAoParar));
    return inscricao;
}

TSinalParada::TInscricao::~TInscricao() { Libera(); }

TSinalParada::TInscricao::TInscricao(TInscricao&& pOutra) noexcept
    : vSinal(pOutra.vSinal), vPosicao(pOutra.vPosicao) {
    pOutra.vSinal = nullptr;
}

TSinalParada::TInscricao& TSinalParada::TInscricao::operator=(TInscricao&& pOutra) noexcept {
    if (this != &pOutra) {
        Libera();
        vSinal = pOutra.vSinal;
        vPosicao = pOutra.vPosicao;
        pOutra.vSinal = nullptr;
    }
    return *this;
}

void TSinalParada::TInscricao::Libera() {
    if (!vSinal) return;
    // Waits while Para runs the functions, so none is still running once the release returns.
    std::lock_guard<std::mutex> guarda(vSinal->vTrava);
    vSinal->vAoParar.erase(vPosicao);
    vSinal = nullptr;
}

}  // namespace tv
