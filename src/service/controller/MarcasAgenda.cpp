/*
 * Carries the schedule check from tick to tick: Janela gives the minutes to check, Atende decides
 * on a due entry, and the tick ends in Concluida, which clears the gap, or Falhou, which records
 * it.
 */
#include "service/controller/MarcasAgenda.h"

namespace tv {

TJanelaAgenda TMarcasAgenda::Janela(TDateTime pAgora) const {
    // JanelaDoTick starts one minute past its mark, hence the - 1 below: a first failure at minute
    // 500 and a tick at 503 give 500 to 503.
    if (vMarca != 0 || vPrimeiraFalha == 0) return JanelaDoTick(vMarca, pAgora);
    // No check completed yet: the minute of the first failed tick is the
    // first one still to check.
    return JanelaDoTick(DeMinuto(MinutoDe(vPrimeiraFalha) - 1), pAgora);
}

bool TMarcasAgenda::TemLacuna(const TJanelaAgenda& pJanela) const {
    return vUltimaFalha != 0 && !pJanela.Vazia() && pJanela.Primeiro <= MinutoDe(vUltimaFalha);
}

bool TMarcasAgenda::NaLacuna(const TJanelaAgenda& pJanela, int64_t pMinuto) const {
    return vUltimaFalha != 0 && pJanela.Contem(pMinuto) && pMinuto <= MinutoDe(vUltimaFalha);
}

bool TMarcasAgenda::Atende(const TJanelaAgenda& pJanela, int32_t pPlano, int64_t pMinuto,
                           const std::set<int32_t>& pProximos) const {
    return !NaLacuna(pJanela, pMinuto) || (vAtendidas.count(pPlano) == 0 && pProximos.count(pPlano) == 0);
}

void TMarcasAgenda::Concluida(TDateTime pAgora) {
    vMarca = MarcaAposTick(vMarca, pAgora);
    vPrimeiraFalha = 0;
    vUltimaFalha = 0;
    vAtendidas.clear();
}

void TMarcasAgenda::Falhou(TDateTime pAgora) {
    if (vPrimeiraFalha == 0) vPrimeiraFalha = pAgora;
    vUltimaFalha = MarcaAposTick(vUltimaFalha, pAgora);
}

}  // namespace tv
