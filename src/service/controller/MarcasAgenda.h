#pragma once
// TMarcasAgenda: what the schedule ticks of one controller carry from one to
// the next, and what a tick whose check could not run (the service database
// unreachable, the session or the settings unreadable) leaves behind: its
// minutes, to be checked again. A failure tied to what one entry or one day
// holds (a row that cannot be read or written) is that entry's or day's
// alone: the tick goes on and still completes its check.
//
// The mark is the high-water mark of JanelaAgenda.h, moved only by a tick
// that completed its check. A tick that failed leaves it where it was, so
// the next tick's window reaches back to the minute after the last
// completed check (at most a day, MinutosMaximosJanela, so a long outage
// does not fire a day's backlog of every plan); before any check completed,
// back to the minute of the first tick that failed.
//
// The minutes the failed ticks were to cover are the gap. A plan gets at
// most one run for the gap, however many of its entries fall in it, and
// none when a failed tick already made it one (a tick that made runs and
// then lost the database midway): the plans that got a run are kept until
// a check completes. Nor does a plan whose next regular run is due within
// the hour after the tick (ProximaHora): that run comes soon enough, and a
// day-long outage does not make a daily plan run for yesterday and again
// minutes later for today. The minutes after the latest failed tick are the
// tick's own and keep the ordinary rule, each due entry a run.
//
// A plain value; the controller guards it with its lock.
#include <cstdint>
#include <set>

#include "platform/DateTime.h"
#include "service/controller/JanelaAgenda.h"

namespace tv {

class TMarcasAgenda {
public:
    // The start of the latest completed check (the high-water mark); 0
    // before the first, which is the first tick's case of JanelaAgenda.h.
    TDateTime Marca() const { return vMarca; }

    // The window of a tick that started at pAgora.
    TJanelaAgenda Janela(TDateTime pAgora) const;
    // Whether pJanela holds minutes that failed ticks left.
    bool TemLacuna(const TJanelaAgenda& pJanela) const;
    // Whether minute pMinuto of pJanela is one that failed ticks left.
    bool NaLacuna(const TJanelaAgenda& pJanela, int64_t pMinuto) const;
    // Whether an entry of plan pPlano due at minute pMinuto of pJanela is
    // acted on (a run, or the paused-plan notice): always outside the gap;
    // in the gap only when the plan has had none since the last completed
    // check and is not in pProximos (the plans with an entry due in the
    // hour after the tick).
    bool Atende(const TJanelaAgenda& pJanela, int32_t pPlano, int64_t pMinuto,
                const std::set<int32_t>& pProximos) const;
    // The tick acted on a due entry of pPlano.
    void Atendida(int32_t pPlano) { vAtendidas.insert(pPlano); }

    // The tick that started at pAgora completed its check / failed.
    void Concluida(TDateTime pAgora);
    void Falhou(TDateTime pAgora);

private:
    TDateTime vMarca = 0;
    TDateTime vPrimeiraFalha = 0;  // since the last completed check; 0 when none failed
    TDateTime vUltimaFalha = 0;    // the same, the latest (high-water as the mark)
    std::set<int32_t> vAtendidas;  // plans acted on since the last completed check
};

}  // namespace tv
