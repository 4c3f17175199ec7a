// What the copy of the program built for the end-to-end tests reads from its
// environment, so a test sees in seconds what the service does in minutes.
// Only that copy (tests/CMakeLists.txt, TIDEVAULT_PROGRAMA_TESTE) holds this
// file; the program that ships has none of it and reads none of these:
//
//   TIDEVAULT_TESTE_PERIODO_STATUS_MS         the status timer's period
//   TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS  the transfer timer's period
//   TIDEVAULT_TESTE_ACELERA_ESPERAS=N         every pause, wait and steady
//       duration of the service runs N times faster (the merge wait's hour,
//       the pauses between attempts, the runner's block after the stop);
//       wall time and the three timers keep real time, so the schedule's
//       minutes stay minutes
//   TIDEVAULT_TESTE_TEMPO_LIMITE_NUVEM_MS     every time-out of the cloud
//       client's JSON calls
//
// The backup timer keeps its minute: the schedule's window is counted in
// minutes of wall time, and a second tick in the same minute would make the
// same run twice.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/DateTime.h"
#include "platform/Relogio.h"
#include "service/cloud/QVXCloudAPI.h"
#include "service/host/ProgramaServico.h"

namespace tv {

namespace {

using Steady = std::chrono::steady_clock;

// Steady time that runs pFator times faster than the machine's, from the
// moment it was made; wall time is the machine's.
class RelogioAcelerado final : public Relogio {
public:
    explicit RelogioAcelerado(double pFator) : vFator(pFator) {}

    TDateTime Agora() const override { return DeTimePoint(std::chrono::system_clock::now()); }
    void Dorme(std::chrono::milliseconds pDuracao) const override {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pDuracao.count() / vFator));
    }
    TInstante Continuo() const override {
        return vOrigem + std::chrono::duration_cast<Steady::duration>((Steady::now() - vOrigem) * vFator);
    }
    bool AguardaAte(TInstante pAte, const TSinalParada* pParada) const override {
        const auto real = vOrigem + std::chrono::duration_cast<Steady::duration>((pAte - vOrigem) / vFator);
        return Relogio::AguardaAte(real, pParada);
    }

private:
    const TInstante vOrigem = Steady::now();
    const double vFator;
};

long long Numero(const char* pNome) {
    const char* valor = std::getenv(pNome);
    return valor && *valor ? std::stoll(valor) : 0;
}

}  // namespace

void AjustaProgramaDeTeste(TOpcoesPrograma& pOpcoes) {
    if (const auto periodo = Numero("TIDEVAULT_TESTE_PERIODO_STATUS_MS"))
        pOpcoes.Intervalos.Status.Periodo = std::chrono::milliseconds(periodo);
    if (const auto periodo = Numero("TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS"))
        pOpcoes.Intervalos.Transferencia.Periodo = std::chrono::milliseconds(periodo);
    if (const auto fator = Numero("TIDEVAULT_TESTE_ACELERA_ESPERAS"); fator > 1) {
        pOpcoes.RelogioTemporizadores = std::make_shared<RelogioDoSistema>();
        DefineRelogio(std::make_shared<RelogioAcelerado>(static_cast<double>(fator)));
    }
    if (const auto limite = Numero("TIDEVAULT_TESTE_TEMPO_LIMITE_NUVEM_MS")) {
        const std::chrono::milliseconds tempo(limite);
        cloud::TQVXCloudAPI::get().DefineTemposLimite({tempo, tempo, tempo, tempo});
    }
}

}  // namespace tv
