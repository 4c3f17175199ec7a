// The schedule ticks across checks that could not run, as a table: the
// minutes a failed tick leaves are covered once the check runs again, at
// most a day back; a plan due several times in the gap runs once, and not
// again when a tick made its run and then failed, nor when its next regular
// run is due within the hour; the tick's own minutes keep the ordinary rule;
// a clock set back still covers no minute twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "service/controller/MarcasAgenda.h"
#include "support/Momento.h"

namespace tv {
namespace {

using teste::Momento;

// A daily entry of a plan.
struct Entrada {
    int32_t Plano;
    std::string Horario;
};

// A tick: its start and how far its check got. Falha: -1 completes; 0 fails
// before acting on any entry (the database down); n fails after n entries.
struct Tick {
    TDateTime Agora;
    int Falha = -1;
};

// The runs the ticks make, as "<plan> dd hh:nn", in the order made: the
// scheduler's reading of a day (entries at or after the day's first covered
// minute, in time order) with the marks' decisions.
std::vector<std::string> Execucoes(const std::vector<Entrada>& pEntradas, const std::vector<Tick>& pTicks) {
    std::vector<Entrada> entradas = pEntradas;
    std::stable_sort(entradas.begin(), entradas.end(),
                     [](const Entrada& a, const Entrada& b) { return a.Horario < b.Horario; });
    TMarcasAgenda marcas;
    std::vector<std::string> feitas;
    for (const Tick& tick : pTicks) {
        const TJanelaAgenda janela = marcas.Janela(tick.Agora);
        // The plans whose next regular run is due within the hour.
        std::set<int32_t> proximos;
        const TJanelaAgenda hora = ProximaHora(tick.Agora);
        if (marcas.TemLacuna(janela))
            for (const TDiaDaJanela& dia : DiasDaJanela(hora))
                for (const Entrada& e : entradas)
                    if (ClassificaEntrada(hora, dia, e.Horario) == TSituacaoEntrada::Devida) proximos.insert(e.Plano);
        int atendidas = 0;
        bool falhou = tick.Falha == 0;
        for (const TDiaDaJanela& dia : DiasDaJanela(janela)) {
            for (const Entrada& e : entradas) {
                if (falhou) break;
                TDateTime hora = 0;
                EXPECT_TRUE(TryStrToTime(e.Horario, hora)) << e.Horario;
                if (MinutoDe(hora) < MinutoDe(dia.LerAPartirDe) - MinutoDe(dia.Dia)) continue;
                if (ClassificaEntrada(janela, dia, e.Horario) != TSituacaoEntrada::Devida) continue;
                const TDateTime quando = ComposeDateTime(dia.Dia, hora);
                if (!marcas.Atende(janela, e.Plano, MinutoDe(quando), proximos)) continue;
                feitas.push_back(std::to_string(e.Plano) + FormatDateTime(" dd hh:nn", quando));
                marcas.Atendida(e.Plano);
                falhou = ++atendidas == tick.Falha;
            }
        }
        if (falhou)
            marcas.Falhou(tick.Agora);
        else
            marcas.Concluida(tick.Agora);
    }
    return feitas;
}

TEST(MarcasAgendaTest, MinutesOfFailedChecksAreCoveredOnce) {
    const auto m = [](int pDia, int pHora, int pMinuto, int pSegundo = 5) {
        return Momento(2026, 3, pDia, pHora, pMinuto, pSegundo);
    };
    struct Caso {
        const char* nome;
        std::vector<Entrada> entradas;
        std::vector<Tick> ticks;
        std::vector<std::string> feitas;
    };
    const std::vector<Caso> casos = {
        {"banco fora no minuto devido: a execução vem no tick seguinte",
         {{1, "10:01"}},
         {{m(10, 10, 0)}, {m(10, 10, 1), 0}, {m(10, 10, 2)}, {m(10, 10, 3)}},
         {"1 10 10:01"}},
        {"sem falha, a regra de sempre: cada horário devido uma execução",
         {{1, "10:01"}, {1, "10:02"}},
         {{m(10, 10, 0)}, {m(10, 10, 2)}},
         {"1 10 10:01", "1 10 10:02"}},
        {"vários horários na lacuna: uma execução por plano; os minutos do próprio tick seguem a regra",
         {{1, "10:01"}, {1, "10:02"}, {1, "10:03"}, {1, "10:04"}, {2, "10:02"}},
         {{m(10, 10, 0)}, {m(10, 10, 1), 0}, {m(10, 10, 2), 0}, {m(10, 10, 3), 0}, {m(10, 10, 4)}},
         {"1 10 10:01", "2 10 10:02", "1 10 10:04"}},
        {"lacuna de dois dias: só as últimas 24 horas, uma vez cada plano",
         {{1, "11:00"}, {1, "11:30"}, {2, "13:30"}, {3, "12:00"}},
         {{m(10, 9, 0)}, {m(10, 10, 0), 0}, {m(11, 10, 0), 0}, {m(12, 11, 59), 0}, {m(12, 12, 0)}},
         {"2 11 13:30", "1 12 11:00", "3 12 12:00"}},
        {"lacuna de um dia: o plano com execução regular dentro da hora roda uma vez, na sua hora",
         {{1, "10:00"}, {2, "10:30"}, {3, "14:00"}},
         {{m(10, 9, 0)}, {m(10, 9, 30), 0}, {m(11, 9, 40), 0}, {m(11, 9, 50)}, {m(11, 10, 0)}, {m(11, 10, 30)}},
         {"3 10 14:00", "1 11 10:00", "2 11 10:30"}},
        {"a próxima hora passa da meia-noite",
         {{1, "00:10"}, {2, "23:45"}},
         {{m(10, 0, 0)}, {m(10, 0, 20), 0}, {m(10, 23, 30)}, {m(10, 23, 45)}, {m(11, 0, 10)}},
         {"2 10 23:45", "1 11 00:10"}},
        {"tick que fez uma execução e falhou no meio: nada duas vezes",
         {{1, "10:01"}, {2, "10:01"}},
         {{m(10, 10, 0)}, {m(10, 10, 1), 1}, {m(10, 10, 2)}},
         {"1 10 10:01", "2 10 10:01"}},
        {"falhas seguidas depois de uma execução: o plano não volta na lacuna",
         {{1, "10:01"}, {1, "10:02"}, {2, "10:02"}},
         {{m(10, 10, 0)}, {m(10, 10, 1), 1}, {m(10, 10, 2), 0}, {m(10, 10, 3)}},
         {"1 10 10:01", "2 10 10:02"}},
        {"o primeiro tick falhou: o seu minuto é verificado depois",
         {{1, "09:59"}, {1, "10:00"}},
         {{m(10, 10, 0), 0}, {m(10, 10, 1), 0}, {m(10, 10, 2)}},
         {"1 10 10:00"}},
        {"relógio atrasado durante a falha: nenhum minuto duas vezes",
         {{1, "10:02"}, {1, "10:05"}, {1, "10:06"}},
         {{m(10, 10, 5)}, {m(10, 10, 6), 0}, {m(10, 10, 1)}, {m(10, 10, 2)}, {m(10, 10, 6, 30)}, {m(10, 10, 7)}},
         {"1 10 10:05", "1 10 10:06"}},
    };
    for (const auto& c : casos) EXPECT_EQ(Execucoes(c.entradas, c.ticks), c.feitas) << c.nome;
}

TEST(MarcasAgendaTest, TheMarkMovesOnlyWithACompletedCheck) {
    TMarcasAgenda marcas;
    marcas.Falhou(Momento(2026, 3, 10, 10, 0, 5));
    EXPECT_EQ(marcas.Marca(), 0) << "still no completed check: no mark yet";
    marcas.Concluida(Momento(2026, 3, 10, 10, 1, 5));
    EXPECT_EQ(marcas.Marca(), Momento(2026, 3, 10, 10, 1, 5));
    marcas.Falhou(Momento(2026, 3, 10, 10, 2, 5));
    EXPECT_EQ(marcas.Marca(), Momento(2026, 3, 10, 10, 1, 5));
    const TJanelaAgenda janela = marcas.Janela(Momento(2026, 3, 10, 10, 3, 5));
    EXPECT_EQ(janela.Primeiro, MinutoDe(Momento(2026, 3, 10, 10, 2)));
    EXPECT_TRUE(marcas.NaLacuna(janela, MinutoDe(Momento(2026, 3, 10, 10, 2))));
    EXPECT_FALSE(marcas.NaLacuna(janela, MinutoDe(Momento(2026, 3, 10, 10, 3))));
}

}  // namespace
}  // namespace tv
