#pragma once
// TAgendamento: one schedule entry of a plan (a row of AGENDAMENTOS), which
// computes its own next run.
//
//   Tipo taDiario:  Dia is the weekday, 0 = Sunday .. 6 = Saturday.
//   Tipo taMensal:  Mes is the month, 0 = January .. 11 = December; Dia the
//                   day of the month less one (0 = day 1 .. 30 = day 31), and
//                   31 = the month's last day.
//   Horario:        "HH:NN".
//
// DataAPartirDe(agora) is the next run as seen at the moment given, so that
// everything one scheduler tick decides rests on one moment; Data() is the
// same from the process clock (Relogio.h):
//   - DataManual set: the stored date-time, unchanged (SetData stores a
//     value only while DataManual is set).
//   - daily: the next day with weekday Dia at Horario; today still counts
//     during Horario's own minute. 0 for a Dia outside 0..6.
//   - monthly: day Dia+1 (or the last day) of month Mes+1 of this year at
//     Horario; a day the month lacks (31 April, 29 February in a common year)
//     gives that month's last day. Once that moment has passed, the same
//     entry in the next year. 0 for a month or day outside the ranges.
//   - hourly: 0.
//   An Horario that is not a time of day gives 0 (an empty one is 00:00).
//
// Ativo is the plan's BACKUPS.ATIVO, filled only by the due-entries query.
// A plain value; not thread-safe.
#include <cstdint>
#include <string>

#include "foundation/EnumBackup.h"
#include "platform/DateTime.h"
#include "platform/Propriedades.h"

namespace tv {

class TAgendamento : public TObjetoPublicado {
public:
    TAgendamento();

    std::string Horario;
    int32_t Mes = 0;
    int32_t ID = 0;
    int32_t ID_Backup = 0;
    int32_t Dia = 0;
    TTipoAgendamentoBkp Tipo = TTipoAgendamentoBkp::taDiario;
    bool Ativo = true;
    bool DataManual = false;

    TDateTime DataAPartirDe(TDateTime pAgora) const;
    // DataAPartirDe(Now()).
    TDateTime Data() const;
    void SetData(TDateTime pValor) {
        if (DataManual) vData = pValor;
    }

    // Horario as a time of day; an empty text (or blanks) is 00:00. False
    // when it is not a time ("25:00", "ab:cd").
    static bool LeHorario(const std::string& pHorario, TDateTime& pHora);

    static const TTabelaPropriedades& Tabela();
    const TTabelaPropriedades& Propriedades() const override { return Tabela(); }

private:
    TDateTime ProximaDiaria(TDateTime pAgora) const;
    TDateTime ProximaMensal(TDateTime pAgora) const;

    TDateTime vData;
};

}  // namespace tv
