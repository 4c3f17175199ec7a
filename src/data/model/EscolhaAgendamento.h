#pragma once
// Which of a plan's schedule entries comes next, chosen among entries already
// read (TAgendamentoDAO::RetornaAgendamentosDoPlano): the rules of the
// next-entry look-ups, apart from the database so that an entry whose
// HORARIO is not a time never reaches a cast in a statement.
//
// REQUIRES: every entry's Horario reads as a time of day
// (TAgendamento::LeHorario) and is not blank; the list holds the entries of
// one kind (daily or monthly) of one plan. Times are compared as times of
// day, never as texts ("9:00" comes before "10:00").
//
// The result points into the list (null when no entry fits). Plain
// functions, no state; any thread may call them.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/model/Agendamento.h"
#include "platform/DateTime.h"

namespace tv {

using TAgendamentosLidos = std::vector<std::unique_ptr<TAgendamento>>;

// The next daily entry at pAgora: today's weekday at or after pAgora's
// minute first, then a later weekday, then an earlier one (next week); of
// each, by weekday, then time. Null when the only entries fall on today's
// weekday at an earlier time.
const TAgendamento* ProximaDiaria(const TAgendamentosLidos& pEntradas, TDateTime pAgora);

// The monthly entry whose date (TAgendamento::DataAPartirDe) comes first of
// those still ahead in pAgora's year; of equal dates the first by month,
// day, time. Null when all lie earlier in the year.
const TAgendamento* ProximaMensalNoAno(const TAgendamentosLidos& pEntradas, TDateTime pAgora);

// The plan's first daily entry by weekday, then time / first monthly entry
// by month, day, then time; null when there is none.
const TAgendamento* PrimeiraDiaria(const TAgendamentosLidos& pEntradas);
const TAgendamento* PrimeiraMensal(const TAgendamentosLidos& pEntradas);

// After a holiday on weekday pDia: the first entry on a later weekday; else
// the first on the smallest weekday other than pDia (pDia itself when there
// is no other). When nothing fits, the same for pDia + 1.
const TAgendamento* DiariaAposFeriado(const TAgendamentosLidos& pEntradas, int32_t pDia);

// After a holiday on (pMes, pDia): the first entry later in the year (month,
// then day); else the first whose day is the smallest other than pDia and
// whose month is the smallest other than pMes (each pDia / pMes when there
// is no other).
const TAgendamento* MensalAposFeriado(const TAgendamentosLidos& pEntradas, int32_t pMes, int32_t pDia);

}  // namespace tv
