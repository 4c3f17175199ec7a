#pragma once
// What the service host tests share: the fixed moment, the log texts and the
// fixture of the service object with fake tasks.
// Each test file that includes it gets its own copy (anonymous namespace).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DateTime.h"
#include "platform/SinalParada.h"
#include "platform/Texto.h"
#include "service/host/CodigosSaida.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasFalsas.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {
using teste::LinhaLog;
using teste::TarefasFalsas;

const TDateTime Agora = EncodeDateTime(2024, 5, 10, 8, 0, 0, 0);
const std::string Classe = "TVandoroTidevaultService";

class ServicoPrincipalTest : public ::testing::Test {
protected:
    void EscreveIni(const std::string& pDia) {
        teste::EscreveArquivo(pasta / "VandoroTidevault.ini", "[SISTEMA]\nDATAVERIFICACAOATIVO=" + pDia + "\n");
    }

    teste::GuardaRelogio relogio{Agora};
    teste::PastaTemporaria pasta;
    TarefasFalsas tarefas;
};

// ---- Start --------------------------------------------------------------------

const std::string Observacao =
    "O processo de atualização automática não foi finalizado corretamente, pois ocorreram falhas durante a "
    "atualização automática da base de dados. Motivo: ";

// Moves the fake clock from one awaited moment to the next, up to pFim,
// letting the timer thread fire its events and wait again each time. The
// ticks run on threads of their own: before the next move, it waits until
// the records that pEsperados holds up to that moment were made, so each
// tick records the moment its event fired.
inline void AvancaAte(const teste::RelogioFalso& pRelogio, TInstante pFim, TarefasFalsas* pTarefas = nullptr,
                      const std::vector<TarefasFalsas::Registro>& pEsperados = {}) {
    for (;;) {
        ASSERT_TRUE(pRelogio.AguardaEsperas(1));
        if (pTarefas) {
            const auto agora = pRelogio.Continuo();
            pTarefas->Registros(std::count_if(pEsperados.begin(), pEsperados.end(),
                                              [&](const auto& r) { return r.Momento <= agora; }));
        }
        const auto proximo = pRelogio.ProximoDespertar();
        if (!proximo || *proximo > pFim) return;
        pRelogio.Avanca(*proximo - pRelogio.Continuo());
    }
}

}  // namespace
}  // namespace tv
