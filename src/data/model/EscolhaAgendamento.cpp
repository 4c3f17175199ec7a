/*
 * Chooses one entry from a plan's schedule list by giving each candidate a sort key and taking the
 * smallest. The public functions differ only in which entries they let through and how they build
 * the key; Menor does the scan for them. Keys are four integers compared left to right, so the
 * first component outranks the rest and unused places are 0. The functions keep no state and
 * return a pointer into the caller's list, which must outlive its use.
 */
#include "data/model/EscolhaAgendamento.h"

#include <functional>
#include <optional>
#include <tuple>

namespace tv {

namespace {

// The entry's time of day in milliseconds (REQUIRES: readable).
int64_t Hora(const TAgendamento& pEntrada) {
    TDateTime hora = 0;
    // Relies on the caller having kept unreadable times out of the list, since the outcome of the
    // read is not looked at here.
    TAgendamento::LeHorario(pEntrada.Horario, hora);
    return DateTimeToMilliseconds(hora);
}

// The division drops seconds: 10:30:59 gives 630, the same minute as 10:30:00.
int64_t MinutoDoDia(int64_t pMilissegundos) { return pMilissegundos / 60000; }

using TChaveEscolha = std::tuple<int64_t, int64_t, int64_t, int64_t>;

// The entry of the smallest key among those that pass the filter (a key of
// none leaves the entry out); of equal keys the first in the list.
const TAgendamento* Menor(const TAgendamentosLidos& pEntradas,
                          const std::function<std::optional<TChaveEscolha>(const TAgendamento&)>& pChave) {
    const TAgendamento* menor = nullptr;
    TChaveEscolha chaveMenor{};
    for (const auto& entrada : pEntradas) {
        const std::optional<TChaveEscolha> chave = pChave(*entrada);
        if (!chave) continue;
        // The test on menor lets the first accepted entry in whatever its key, as chaveMenor
        // starts at zeros and would otherwise win. The strict comparison keeps the earlier entry
        // on a tie.
        if (!menor || *chave < chaveMenor) {
            menor = entrada.get();
            chaveMenor = *chave;
        }
    }
    return menor;
}

// Looks first for weekdays above pDia, then wraps round to the smallest other weekday. With
// entries on 1, 3 and 5, pDia 3 gives 5, while pDia 5 gives 1.
const TAgendamento* DiariaApos(const TAgendamentosLidos& pEntradas, int32_t pDia) {
    if (const TAgendamento* depois = Menor(pEntradas, [&](const TAgendamento& e) -> std::optional<TChaveEscolha> {
            if (e.Dia <= pDia) return std::nullopt;
            return TChaveEscolha{e.Dia, Hora(e), 0, 0};
        }))
        return depois;
    std::optional<int32_t> outroDia;
    for (const auto& e : pEntradas)
        if (e->Dia != pDia && (!outroDia || e->Dia < *outroDia)) outroDia = e->Dia;
    // When all entries fall on pDia itself, that weekday is the target and its earliest time wins.
    const int32_t alvo = outroDia.value_or(pDia);
    return Menor(pEntradas, [&](const TAgendamento& e) -> std::optional<TChaveEscolha> {
        if (e.Dia != alvo) return std::nullopt;
        return TChaveEscolha{Hora(e), 0, 0, 0};
    });
}

}  // namespace

const TAgendamento* ProximaDiaria(const TAgendamentosLidos& pEntradas, TDateTime pAgora) {
    // Shifts the weekday number so that it can be compared with Dia.
    const int32_t hoje = DayOfWeek(pAgora) - 1;
    const TPartesDataHora agora = DecodeDateTime(pAgora);
    const int64_t minutoAgora = agora.Hora * 60LL + agora.Minuto;
    return Menor(pEntradas, [&](const TAgendamento& e) -> std::optional<TChaveEscolha> {
        const int64_t hora = Hora(e);
        int64_t prioridade = 0;
        // At 10:30:45 on weekday 3, an entry for 3 at 10:30 still counts (630 >= 630) and gets
        // priority 1. One for weekday 5 gets 2 and one for weekday 1 gets 3, so next week's days
        // come last.
        if (e.Dia == hoje)
            prioridade = MinutoDoDia(hora) >= minutoAgora ? 1 : 0;
        else
            prioridade = e.Dia > hoje ? 2 : 3;
        if (prioridade == 0) return std::nullopt;  // today, already past
        return TChaveEscolha{prioridade, e.Dia, hora, 0};
    });
}

const TAgendamento* ProximaMensalNoAno(const TAgendamentosLidos& pEntradas, TDateTime pAgora) {
    // Each entry's own date decides, not its MES and DIA: an entry for a day
    // the month lacks (29 to 31) or for its last day falls on the month's
    // last day, and once that has passed it lies behind.
    const int anoAtual = DecodeDateTime(pAgora).Ano;
    return Menor(pEntradas, [&](const TAgendamento& e) -> std::optional<TChaveEscolha> {
        const TDateTime data = e.DataAPartirDe(pAgora);
        // Drops entries without a date and those whose date falls in another year: asked in
        // December, an entry due next January is left out.
        if (data == 0 || DecodeDateTime(data).Ano != anoAtual) return std::nullopt;
        // Month and day break ties between entries that share a date, as days 30 and 31 can in a
        // thirty-day month; the 30 then comes first.
        return TChaveEscolha{DateTimeToMilliseconds(data), e.Mes, e.Dia, Hora(e)};
    });
}

// No entry is filtered out, so null means an empty list.
const TAgendamento* PrimeiraDiaria(const TAgendamentosLidos& pEntradas) {
    return Menor(pEntradas, [](const TAgendamento& e) { return std::optional<TChaveEscolha>(TChaveEscolha{e.Dia, Hora(e), 0, 0}); });
}

const TAgendamento* PrimeiraMensal(const TAgendamentosLidos& pEntradas) {
    return Menor(pEntradas,
                 [](const TAgendamento& e) { return std::optional<TChaveEscolha>(TChaveEscolha{e.Mes, e.Dia, Hora(e), 0}); });
}

const TAgendamento* DiariaAposFeriado(const TAgendamentosLidos& pEntradas, int32_t pDia) {
    const TAgendamento* entrada = DiariaApos(pEntradas, pDia);
    return entrada ? entrada : DiariaApos(pEntradas, pDia + 1);
}

const TAgendamento* MensalAposFeriado(const TAgendamentosLidos& pEntradas, int32_t pMes, int32_t pDia) {
    if (const TAgendamento* depois = Menor(pEntradas, [&](const TAgendamento& e) -> std::optional<TChaveEscolha> {
            // Equivalent to (Mes, Dia) being after (pMes, pDia). For a holiday on day 10 of month
            // 5, day 12 of month 5 passes by the first half and day 3 of month 6 by the second;
            // day 10 of month 5 passes neither.
            const bool adiante = (e.Dia > pDia && e.Mes >= pMes) || (e.Dia <= pDia && e.Mes > pMes);
            if (!adiante) return std::nullopt;
            return TChaveEscolha{e.Mes, e.Dia, Hora(e), 0};
        }))
        return depois;
    std::optional<int32_t> outroDia, outroMes;
    for (const auto& e : pEntradas) {
        if (e->Dia != pDia && (!outroDia || e->Dia < *outroDia)) outroDia = e->Dia;
        if (e->Mes != pMes && (!outroMes || e->Mes < *outroMes)) outroMes = e->Mes;
    }
    const int32_t dia = outroDia.value_or(pDia), mes = outroMes.value_or(pMes);
    return Menor(pEntradas, [&](const TAgendamento& e) -> std::optional<TChaveEscolha> {
        if (e.Dia != dia || e.Mes != mes) return std::nullopt;
        return TChaveEscolha{Hora(e), 0, 0, 0};
    });
}

}  // namespace tv
