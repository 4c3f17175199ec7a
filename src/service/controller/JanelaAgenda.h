#pragma once
// Which schedule entries a scheduler tick makes runs of: the pure rule,
// without database, threads or clock, so it is tested as a table.
//
// Times are compared to the minute, on one scale of whole minutes that
// carries the date (minutes since 1899-12-30 00:00). A tick covers the
// minutes after the minute of the previous tick's start up to and including
// its own minute: each minute is covered once, also when ticks were missed
// and also across midnight (a gap from 23:58 to 00:01 covers 23:59 of the
// old day and 00:00 and 00:01 of the new one). The first tick covers only
// its own minute, so entries missed while the service was down are not
// caught up. A window never covers more than one day (a clock set a week
// forward does not fire a week of entries).
//
// The previous tick is a high-water mark: the latest tick start seen so far
// (MarcaAposTick). A clock set back (the end of daylight saving, an NTP or a
// manual correction) covers nothing until it passes the mark's minute again,
// so no minute is covered twice. A clock set back by more than a day is taken
// as a wrong date corrected: the mark starts afresh from the tick, whose
// window is then its own minute, as on the first tick, rather than holding
// every schedule back until the wrong date comes round.
//
// The one-hour notice goes to an entry of the tick's own day that falls
// exactly 60 minutes after the tick's minute; a tick that covers no new
// minute sends none (two ticks within one minute send one notice).
//
// State-free; any thread may call these.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace tv {

// Whole minutes since 1899-12-30 00:00 (seconds dropped), and back.
int64_t MinutoDe(TDateTime pValor);
TDateTime DeMinuto(int64_t pMinuto);

// The minutes one tick covers: Primeiro to Ultimo, both included.
struct TJanelaAgenda {
    int64_t Primeiro = 0;
    int64_t Ultimo = -1;

    bool Vazia() const { return Primeiro > Ultimo; }
    bool Contem(int64_t pMinuto) const { return pMinuto >= Primeiro && pMinuto <= Ultimo; }
};

// Longest window, in minutes.
constexpr int64_t MinutosMaximosJanela = 24 * 60;

// The window of a tick that started at pAgora; pMarca is the mark the
// previous ticks left (MarcaAposTick), 0 when there was none.
TJanelaAgenda JanelaDoTick(TDateTime pMarca, TDateTime pAgora);
// The mark a tick that started at pAgora leaves for the next one.
TDateTime MarcaAposTick(TDateTime pMarca, TDateTime pAgora);

// One day the window touches: its entries are read from LerAPartirDe (the
// day's first covered minute) on.
struct TDiaDaJanela {
    TDateTime Dia = 0;           // the day, at 00:00
    TDateTime LerAPartirDe = 0;  // the first minute of the day the window covers
    bool DiaDoTick = false;      // the day of the tick's own minute
};

// The days of the window in order; none for an empty window.
std::vector<TDiaDaJanela> DiasDaJanela(const TJanelaAgenda& pJanela);

// Whether a day's entries are read at all: not on a holiday, unless the
// settings allow backups on holidays.
inline bool LeEntradasDoDia(bool pFeriado, bool pPermiteBkpFeriado) { return !pFeriado || pPermiteBkpFeriado; }

enum class TSituacaoEntrada {
    Nenhuma,      // neither due nor announced in this tick
    Devida,       // its minute is in the window: a run is made
    AvisoUmaHora  // it runs 60 minutes after the tick's minute: the notice
};

// An entry of day pDia at pHorario ("HH:NN"), in the tick of pJanela. An
// Horario that is not a time of day gives Nenhuma.
TSituacaoEntrada ClassificaEntrada(const TJanelaAgenda& pJanela, const TDiaDaJanela& pDia,
                                   const std::string& pHorario);

// The hour after the minute of a tick that started at pAgora: a plan with an
// entry due in it has its next regular run within the hour.
TJanelaAgenda ProximaHora(TDateTime pAgora);

// The starts a run made for the entry due at minute pMinuto can have: from
// that minute until the end of the longest window after it (Ate not
// included), since only a tick whose window holds the minute makes it. A
// run of the same entry that started in that span is the run of that very
// due time: an entry comes round a week (daily kind) or a year (monthly
// kind) later, so one made for another due time lies outside it.
struct TInicioPossivel {
    TDateTime De = 0;
    TDateTime Ate = 0;
};
TInicioPossivel InicioPossivel(int64_t pMinuto);

// Whether two moments fall in the same minute.
bool MesmoMinuto(TDateTime pInicio, TDateTime pAgora);

}  // namespace tv
