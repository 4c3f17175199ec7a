/*
 * Turns a tick's start and the mark of earlier ticks into a range of whole minutes, then sorts
 * schedule entries against it. JanelaDoTick makes the range, DiasDaJanela cuts it at each midnight
 * and ClassificaEntrada places an entry's time on one of those days. No state is kept here, so the
 * caller must carry the result of MarcaAposTick into the next JanelaDoTick.
 */
#include "service/controller/JanelaAgenda.h"

#include <algorithm>

#include "data/model/Agendamento.h"

namespace tv {

namespace {

constexpr int64_t MilissegundosPorMinuto = 60000;
constexpr int64_t MinutosNoDia = 24 * 60;

// Division rounded towards minus infinity (dates before 1899 stay ordered).
int64_t DivideParaBaixo(int64_t pValor, int64_t pDivisor) {
    const int64_t quociente = pValor / pDivisor;
    // Integer division drops the fraction towards zero: -1 / 1440 gives 0, corrected here to -1,
    // the day before.
    return (pValor % pDivisor != 0 && pValor < 0) ? quociente - 1 : quociente;
}

}  // namespace

int64_t MinutoDe(TDateTime pValor) {
    return DivideParaBaixo(DateTimeToMilliseconds(pValor), MilissegundosPorMinuto);
}

TDateTime DeMinuto(int64_t pMinuto) { return MillisecondsToDateTime(pMinuto * MilissegundosPorMinuto); }

namespace {

// A clock set back by more than a day: a wrong date corrected, not a minute
// to wait for.
bool DataCorrigida(int64_t pMarca, int64_t pAtual) { return pAtual < pMarca - MinutosMaximosJanela; }

}  // namespace

TJanelaAgenda JanelaDoTick(TDateTime pMarca, TDateTime pAgora) {
    const int64_t atual = MinutoDe(pAgora);
    if (pMarca == 0) return {atual, atual};
    const int64_t marca = MinutoDe(pMarca);
    if (DataCorrigida(marca, atual)) return {atual, atual};
    // Mark 100 and tick 103 give 101 to 103; a second tick in minute 100 gives 101 to 100, an
    // empty window.
    const int64_t primeiro = std::max(marca + 1, atual - MinutosMaximosJanela + 1);
    return {primeiro, atual};
}

TDateTime MarcaAposTick(TDateTime pMarca, TDateTime pAgora) {
    if (pMarca == 0 || pAgora >= pMarca || DataCorrigida(MinutoDe(pMarca), MinutoDe(pAgora))) return pAgora;
    return pMarca;
}

std::vector<TDiaDaJanela> DiasDaJanela(const TJanelaAgenda& pJanela) {
    std::vector<TDiaDaJanela> dias;
    if (pJanela.Vazia()) return dias;
    const int64_t primeiroDia = DivideParaBaixo(pJanela.Primeiro, MinutosNoDia);
    const int64_t ultimoDia = DivideParaBaixo(pJanela.Ultimo, MinutosNoDia);
    for (int64_t dia = primeiroDia; dia <= ultimoDia; ++dia) {
        const int64_t inicioDoDia = dia * MinutosNoDia;
        // Only the first day can start late; later ones are read from 00:00.
        dias.push_back({DeMinuto(inicioDoDia), DeMinuto(std::max(inicioDoDia, pJanela.Primeiro)), dia == ultimoDia});
    }
    return dias;
}

TSituacaoEntrada ClassificaEntrada(const TJanelaAgenda& pJanela, const TDiaDaJanela& pDia,
                                   const std::string& pHorario) {
    TDateTime hora = 0;
    if (!TAgendamento::LeHorario(pHorario, hora)) return TSituacaoEntrada::Nenhuma;
    const int64_t minuto = MinutoDe(pDia.Dia) + MinutoDe(hora);
    if (pJanela.Contem(minuto)) return TSituacaoEntrada::Devida;
    if (pDia.DiaDoTick && !pJanela.Vazia() && minuto == pJanela.Ultimo + 60) return TSituacaoEntrada::AvisoUmaHora;
    return TSituacaoEntrada::Nenhuma;
}

TJanelaAgenda ProximaHora(TDateTime pAgora) {
    const int64_t atual = MinutoDe(pAgora);
    return {atual + 1, atual + 60};
}

TInicioPossivel InicioPossivel(int64_t pMinuto) {
    // A window ending at minute t starts no earlier than t - 1439, so the last tick able to hold
    // pMinuto is at pMinuto + 1439, just before Ate.
    return {DeMinuto(pMinuto), DeMinuto(pMinuto + MinutosMaximosJanela)};
}

bool MesmoMinuto(TDateTime pInicio, TDateTime pAgora) { return MinutoDe(pInicio) == MinutoDe(pAgora); }

}  // namespace tv
