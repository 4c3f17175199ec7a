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

}  // namespace tv
