// The next run a schedule entry computes, weekly and yearly, from a given
// moment or from a fixed clock, and the manual date, which keeps its value
// even in the past.
#include "data/model/Agendamento.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/bo/FeriadoBO.h"
#include "data/dao/AgendamentoDAO.h"
#include "data/dao/FeriadoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/FeriadoNacional.h"
#include "platform/SqlConsulta.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/DadosServico.h"
#include "support/Momento.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {
using teste::GuardaRelogio;
using teste::Momento;
using TA = TTipoAgendamentoBkp;

// Comparing text makes a failed check readable and fixes the precision at one millisecond. Zero,
// the "no next run" result, is shown as "0" because formatting it would print an ordinary-looking
// date.
std::string Texto(TDateTime pValor) {
    return pValor == 0 ? "0" : FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", pValor);
}

// Each case is computed twice, by Data() from the fake clock and by DataAPartirDe from an explicit
// moment, and both must give the same run.
TEST(AgendamentoDataTest, NextRunByTheClock) {
    // 2024-03-13 is a Wednesday (Dia 3).
    struct Caso {
        std::string nome;
        TA tipo;
        // For taDiario, dia is the weekday with Sunday as 0, and mes is left at 0. For taMensal
        // both count from zero: mes 5 with dia 14 is 15 June.
        int mes, dia;
        const char* horario;
        TDateTime agora;
        // Zero when the entry has no next run, as with an invalid time, a weekday outside 0 to 6
        // or month 12.
        TDateTime esperado;
    };
    // The two kinds treat the current minute differently. A weekly entry at 10:00 is still today's
    // at 10:00:59 and moves a week, from the 13th to the 20th, only at 10:01. A yearly one at
    // 08:15 is still this year's at exactly 08:15:00.000, but one millisecond later it moves to
    // 2025. A day the month lacks is pulled back to its last day, so mes 3 with dia 30 gives 30
    // April.
    std::vector<Caso> casos = {
        {"quarta 10:00 lida na quarta às 10:00:59", TA::taDiario, 0, 3, "10:00", Momento(2024, 3, 13, 10, 0, 59),
         Momento(2024, 3, 13, 10)},
        {"lida às 10:01: próxima quarta", TA::taDiario, 0, 3, "10:00", Momento(2024, 3, 13, 10, 1),
         Momento(2024, 3, 20, 10)},
        {"lida na quinta", TA::taDiario, 0, 3, "10:00", Momento(2024, 3, 14, 9), Momento(2024, 3, 20, 10)},
        {"lida na segunda", TA::taDiario, 0, 3, "10:00", Momento(2024, 3, 11, 23), Momento(2024, 3, 13, 10)},
        {"domingo lido no sábado", TA::taDiario, 0, 0, "06:30", Momento(2024, 3, 16, 7), Momento(2024, 3, 17, 6, 30)},
        {"sábado lido no domingo", TA::taDiario, 0, 6, "06:30", Momento(2024, 3, 17, 7), Momento(2024, 3, 23, 6, 30)},
        {"horário vazio é meia-noite", TA::taDiario, 0, 4, "", Momento(2024, 3, 13, 9), Momento(2024, 3, 14)},
        {"horário inválido dá 0", TA::taDiario, 0, 4, "25:00", Momento(2024, 3, 13, 9), 0},
        {"dia da semana 7 termina com 0", TA::taDiario, 0, 7, "10:00", Momento(2024, 3, 13, 9), 0},
        {"dia da semana -1 termina com 0", TA::taDiario, 0, -1, "10:00", Momento(2024, 3, 13, 9), 0},
        {"dia 15 de junho lido em março", TA::taMensal, 5, 14, "08:15", Momento(2024, 3, 1), Momento(2024, 6, 15, 8, 15)},
        {"dia 15 de junho lido em 16 de junho", TA::taMensal, 5, 14, "08:15", Momento(2024, 6, 16),
         Momento(2025, 6, 15, 8, 15)},
        {"no próprio instante ainda é este ano", TA::taMensal, 5, 14, "08:15", Momento(2024, 6, 15, 8, 15),
         Momento(2024, 6, 15, 8, 15)},
        {"um milissegundo depois é o ano seguinte", TA::taMensal, 5, 14, "08:15", Momento(2024, 6, 15, 8, 15, 0, 1),
         Momento(2025, 6, 15, 8, 15)},
        {"31 de abril: 30 de abril", TA::taMensal, 3, 30, "01:00", Momento(2025, 1, 10), Momento(2025, 4, 30, 1)},
        {"mês 12 não existe", TA::taMensal, 12, 1, "01:00", Momento(2025, 1, 10), 0},
        {"mensal com horário inválido", TA::taMensal, 3, 1, "xx", Momento(2025, 1, 10), 0},
        {"a cada hora", TA::taCadaHora, 0, 0, "10:00", Momento(2025, 1, 10), 0},
    };
    // The 29th and the 31st of February both fall on the month's last day:
    // the 29th in a leap year, the 28th in any other.
    const struct {
        const char* nome;
        TDateTime agora, esperado;
    } fevereiro[] = {
        {"em ano bissexto", Momento(2024, 1, 10), Momento(2024, 2, 29, 22)},
        {"em ano comum", Momento(2025, 1, 10), Momento(2025, 2, 28, 22)},
        {"passado: o do ano seguinte", Momento(2025, 3, 1), Momento(2026, 2, 28, 22)},
        {"passado antes de ano bissexto: o do ano bissexto", Momento(2027, 3, 1), Momento(2028, 2, 29, 22)},
    };
    // Two day values over four rows add eight cases. Days count from zero, so 28 is the 29th,
    // while 31 lies beyond the end of even the longest month; both must land on the same date in
    // February.
    for (const int dia : {28, 31})
        for (const auto& f : fevereiro)
            casos.push_back({std::to_string(dia + 1) + " de fevereiro " + f.nome, TA::taMensal, 1, dia, "22:00",
                             f.agora, f.esperado});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Installed before Data() is called, since that method takes the current moment from the
        // clock.
        GuardaRelogio relogio(c.agora);
        TAgendamento agendamento;
        agendamento.Tipo = c.tipo;
        agendamento.Mes = c.mes;
        agendamento.Dia = c.dia;
        agendamento.Horario = c.horario;
        EXPECT_EQ(Texto(agendamento.Data()), Texto(c.esperado));
        // The moment given decides, whatever the clock says by then.
        relogio->Avanca(400.5);
        EXPECT_EQ(Texto(agendamento.DataAPartirDe(c.agora)), Texto(c.esperado));
    }
}

// Follows one entry through the switch from computed to manual date, so the order of the steps
// matters.
TEST(AgendamentoDataTest, ManualDateKeepsItsValueEvenInThePast) {
    GuardaRelogio relogio(Momento(2024, 3, 13, 10));
    TAgendamento agendamento;
    agendamento.Dia = 3;
    agendamento.Horario = "09:00";
    agendamento.SetData(Momento(2000, 1, 1));  // ignored while not manual
    // The clock stands at Wednesday 10:00 and the entry is for Wednesday 09:00, already past, so
    // the run falls a week later, on the 20th.
    EXPECT_EQ(Texto(agendamento.Data()), Texto(Momento(2024, 3, 20, 9)));
    // Turning the flag on does not bring back the date passed to SetData earlier; that call left
    // nothing behind.
    agendamento.DataManual = true;
    EXPECT_EQ(Texto(agendamento.Data()), Texto(Momento(2024, 3, 13)));  // today at 00:00 until set
    agendamento.SetData(Momento(2000, 1, 1, 9));
    EXPECT_EQ(Texto(agendamento.Data()), Texto(Momento(2000, 1, 1, 9)));
    // A manual date ignores the starting moment too: asked from 2030, it still answers the date in
    // 2000.
    EXPECT_EQ(Texto(agendamento.DataAPartirDe(Momento(2030, 1, 1))), Texto(Momento(2000, 1, 1, 9)));
}

}  // namespace
}  // namespace tv
