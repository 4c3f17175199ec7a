/*
 * Keeps backup reservations and write-backs of one database apart through two counters per trimmed
 * name, both under vTrava. Reserva announces itself and then waits for running writes to end,
 * while IniciaEscrita refuses at once instead of waiting. Each successful IniciaEscrita needs one
 * FimEscrita, or a later Reserva of that database waits forever.
 */
#include "service/controller/ReservaOrigem.h"

#include "platform/Texto.h"

namespace tv {

namespace {

void Diminui(std::map<std::string, int>& pContagem, const std::string& pChave) {
    const auto item = pContagem.find(pChave);
    // Tests elsewhere look for the key and not its value, so an entry must go when its count
    // reaches zero.
    if (item != pContagem.end() && --item->second <= 0) pContagem.erase(item);
}

}  // namespace

TReservasOrigem::TReserva& TReservasOrigem::TReserva::operator=(TReserva&& pOutra) noexcept {
    if (this != &pOutra) {
        // The reservation held so far is given back first; overwriting it would leave its count
        // raised for good.
        Libera();
        vReservas = pOutra.vReservas;
        vOrigem = std::move(pOutra.vOrigem);
        pOutra.vReservas = nullptr;
    }
    return *this;
}

void TReservasOrigem::TReserva::Libera() {
    if (vReservas) vReservas->Libera(vOrigem);
    vReservas = nullptr;
}

TReservasOrigem::TReserva TReservasOrigem::Reserva(const std::string& pOrigem) {
    std::string chave = Apara(pOrigem);
    std::unique_lock<std::mutex> guarda(vTrava);
    // Counted before the wait, so no new write can start meanwhile and prolong it. Several
    // reservations of one database may coexist.
    ++vReservados[chave];
    vMudou.wait(guarda, [&] { return vEscritas.count(chave) == 0; });
    return TReserva(this, std::move(chave));
}

bool TReservasOrigem::IniciaEscrita(const std::string& pOrigem) {
    const std::string chave = Apara(pOrigem);
    std::lock_guard<std::mutex> guarda(vTrava);
    if (vReservados.count(chave) > 0) return false;
    ++vEscritas[chave];
    return true;
}

void TReservasOrigem::FimEscrita(const std::string& pOrigem) {
    {
        std::lock_guard<std::mutex> guarda(vTrava);
        Diminui(vEscritas, Apara(pOrigem));
    }
    vMudou.notify_all();
}

bool TReservasOrigem::Reservado(const std::string& pOrigem) const {
    std::lock_guard<std::mutex> guarda(vTrava);
    return vReservados.count(Apara(pOrigem)) > 0;
}

void TReservasOrigem::Libera(const std::string& pChave) {
    std::lock_guard<std::mutex> guarda(vTrava);
    // Nobody needs waking here: Reserva waits for writes alone, and a refused write does not wait.
    Diminui(vReservados, pChave);
}

}  // namespace tv
