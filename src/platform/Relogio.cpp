#include "platform/Relogio.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tv {

namespace {

struct RelogioDoProcesso {
    std::mutex trava;
    std::shared_ptr<const Relogio> relogio = std::make_shared<RelogioDoSistema>();
};

// Never destroyed: threads that outlive main (log writers) may still ask for
// the time while static objects are being torn down.
RelogioDoProcesso& Processo() {
    static auto* processo = new RelogioDoProcesso;
    return *processo;
}

}  // namespace

TInstante Relogio::Continuo() const { return std::chrono::steady_clock::now(); }

bool Relogio::AguardaAte(TInstante pAte, const TSinalParada* pParada) const {
    std::mutex trava;
    std::condition_variable acorda;
    // Inscribed before the first look at the stop, so a stop that comes in
    // between is not missed.
    TSinalParada::TInscricao inscricao;
    if (pParada)
        inscricao = pParada->Inscreve([&] {
            std::lock_guard<std::mutex> guarda(trava);
            acorda.notify_all();
        });
    std::unique_lock<std::mutex> guarda(trava);
    const auto parado = [&] { return pParada && pParada->Parado(); };
    return acorda.wait_until(guarda, pAte, parado);
}

bool Relogio::Aguarda(std::chrono::milliseconds pDuracao, const TSinalParada* pParada) const {
    return AguardaAte(Continuo() + pDuracao, pParada);
}

TDateTime RelogioDoSistema::Agora() const {
    return DeTimePoint(vFonte ? vFonte() : std::chrono::system_clock::now());
}

void RelogioDoSistema::Dorme(std::chrono::milliseconds pDuracao) const {
    std::this_thread::sleep_for(pDuracao);
}

std::shared_ptr<const Relogio> RelogioAtual() {
    auto& p = Processo();
    std::lock_guard<std::mutex> guarda(p.trava);
    return p.relogio;
}

void DefineRelogio(std::shared_ptr<const Relogio> pRelogio) {
    auto& p = Processo();
    std::lock_guard<std::mutex> guarda(p.trava);
    p.relogio = pRelogio ? std::move(pRelogio) : std::make_shared<RelogioDoSistema>();
}

TDateTime Now() { return RelogioAtual()->Agora(); }
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

}  // namespace tv
