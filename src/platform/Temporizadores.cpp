#include "platform/Temporizadores.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tv {

TTemporizadores::TTemporizadores(std::shared_ptr<const Relogio> pRelogio)
    : vRelogio(pRelogio ? std::move(pRelogio) : RelogioAtual()) {}

TTemporizadores::~TTemporizadores() { Para(); }

void TTemporizadores::Adiciona(std::chrono::milliseconds pPrimeiro, std::chrono::milliseconds pPeriodo,
                               TEvento pEvento) {
    if (vThread.joinable()) throw std::logic_error("Temporizador adicionado depois do início");
    if (pPeriodo.count() <= 0 || pPrimeiro.count() < 0 || !pEvento)
        throw std::invalid_argument("Intervalo de temporizador inválido");
    TTimer timer;
    timer.Primeiro = pPrimeiro;
    timer.Periodo = pPeriodo;
    timer.Evento = std::move(pEvento);
    vTimers.push_back(std::move(timer));
}

void TTemporizadores::Inicia() {
    if (vThread.joinable() || vParada.Parado() || vTimers.empty()) return;
    const TInstante inicio = vRelogio->Continuo();
    for (auto& timer : vTimers) timer.Proximo = inicio + timer.Primeiro;
    vThread = std::thread([this] {
        Executa();
        vFim.Para();
    });
}

void TTemporizadores::Para() {
    SolicitaParada();
    if (vThread.joinable()) vThread.join();
}

void TTemporizadores::SolicitaParada() {
    std::lock_guard<std::mutex> guarda(vTravaEvento);
    vParada.Para();
}

bool TTemporizadores::AguardaFim(std::chrono::milliseconds pLimite) {
    if (!vThread.joinable()) return true;
    bool emEvento = false;
    {
        std::lock_guard<std::mutex> guarda(vTravaEvento);
        emEvento = vEmEvento;
    }
    // Out of an event, a stopped thread starts none and ends at once.
    if (emEvento && !vRelogio->Aguarda(pLimite, &vFim)) return false;
    vThread.join();
    return true;
}

void TTemporizadores::Executa() {
    while (!vParada.Parado()) {
        // The first of equals is the one added first.
        auto& proximo = *std::min_element(vTimers.begin(), vTimers.end(),
                                          [](const TTimer& a, const TTimer& b) { return a.Proximo < b.Proximo; });
        if (vRelogio->Continuo() < proximo.Proximo) {
            if (vRelogio->AguardaAte(proximo.Proximo, &vParada)) break;
            continue;
        }
        {
            // An event starts only before the stop: once the stop was asked,
            // AguardaFim sees every event that began.
            std::lock_guard<std::mutex> guarda(vTravaEvento);
            if (vParada.Parado()) break;
            vEmEvento = true;
        }
        Dispara(proximo);
        std::lock_guard<std::mutex> guarda(vTravaEvento);
        vEmEvento = false;
    }
}

void TTemporizadores::Dispara(TTimer& pTimer) {
    const TInstante inicio = vRelogio->Continuo();
    try {
        pTimer.Evento();
    } catch (...) {
        // the event reports its own failures; the timers go on
    }
    if (!pTimer.Disparou) {
        // Switching from the first interval to the period restarts the
        // timer at the end of its first event.
        pTimer.Disparou = true;
        pTimer.Origem = vRelogio->Continuo();
        pTimer.Proximo = pTimer.Origem + pTimer.Periodo;
        return;
    }
    // This event stands for every one that fell due up to its start; the
    // next is the first point of the steady period after that.
    const auto periodosPassados = (inicio - pTimer.Origem) / pTimer.Periodo;
    pTimer.Proximo = pTimer.Origem + (periodosPassados + 1) * pTimer.Periodo;
}

}  // namespace tv
