#include "platform/Relogio.h"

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

TDateTime RelogioDoSistema::Agora() const { return DeTimePoint(std::chrono::system_clock::now()); }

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
