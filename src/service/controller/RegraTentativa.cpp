/*
 * Computes retry moments in whole minutes, so seconds never shift an attempt. MomentoTentativa
 * sets the time after a failure, and MomentoRetomada rebuilds a date from the stored time of day
 * after a restart.
 */
#include "service/controller/RegraTentativa.h"

#include <algorithm>

#include "service/controller/JanelaAgenda.h"

namespace tv {

int32_t MinutosEntreTentativas(int32_t pTempoTentativas) {
    return pTempoTentativas > 0 ? pTempoTentativas : MinutosEntreTentativasPadrao;
}

TDateTime MomentoTentativa(TDateTime pAgora, int32_t pMinutos) {
    return DeMinuto(MinutoDe(pAgora) + 1 + std::max<int32_t>(pMinutos, 0));
}

std::string HoraTentativaTexto(TDateTime pMomento) { return FormatDateTime("hh:nn", pMomento); }

TDateTime MomentoRetomada(const std::string& pHoraTentativa, TDateTime pAgora) {
    constexpr int64_t MinutosDia = 24 * 60;
    constexpr int64_t EsperaMaxima = 60;
    const auto digito = [&](size_t i) { return pHoraTentativa[i] >= '0' && pHoraTentativa[i] <= '9'; };
    if (pHoraTentativa.size() != 5 || pHoraTentativa[2] != ':' || !digito(0) || !digito(1) || !digito(3) ||
        !digito(4))
        return pAgora;
    const int64_t horas = (pHoraTentativa[0] - '0') * 10 + (pHoraTentativa[1] - '0');
    const int64_t minutos = (pHoraTentativa[3] - '0') * 10 + (pHoraTentativa[4] - '0');
    if (horas > 23 || minutos > 59) return pAgora;
    const int64_t agora = MinutoDe(pAgora);
    // The double remainder stays within 0 to 1439 even for a negative minute count, where a plain
    // % would give a negative result and the wrong midnight.
    const int64_t inicioDia = agora - ((agora % MinutosDia) + MinutosDia) % MinutosDia;
    int64_t marcado = inicioDia + horas * 60 + minutos;
    if (marcado <= agora) marcado += MinutosDia;  // 00:03 read at 23:58 is tomorrow's
    // Read at 10:00, "09:50" has moved to tomorrow, 1430 minutes away, so the run is due now;
    // "10:20" is 20 minutes away and is kept.
    return marcado - agora <= EsperaMaxima ? DeMinuto(marcado) : pAgora;
}

}  // namespace tv
