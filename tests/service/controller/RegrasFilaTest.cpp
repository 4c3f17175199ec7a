// The pure rules of the queues, as tables: which schedule entries a tick
// makes runs of (and which get the one-hour notice), when a failed run is
// tried again, and what a queue manager does with its lists in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/controller/JanelaAgenda.h"
#include "service/controller/PlanoFila.h"
#include "service/controller/RegraTentativa.h"
#include "support/Momento.h"

namespace tv {
namespace {

using teste::Momento;

// Drops the seconds, so moments compared through this text agree when date and minute agree. The
// fixed order of year, month, day, hour and minute also makes the text sort chronologically.
std::string TextoMomento(TDateTime pValor) { return FormatDateTime("yyyy-mm-dd hh:nn", pValor); }

// What a tick does with daily entries (every day at the times given), the
// way the scheduler reads them: per day of the window, the entries at or
// after the day's first covered minute, on the days that are read.
struct Resultado {
    std::vector<std::string> Devidas;  // "yyyy-mm-dd hh:nn"
    // Kept in the order the entries are read, not sorted: each case below expects at most one
    // notice.
    std::vector<std::string> Avisos;
};

// Takes pAnterior as 0 when there was no earlier tick. The times in pHorarios must be readable,
// since a failed parse is reported but does not stop the loop; unreadable times are tried on
// ClassificaEntrada directly in a test further down.
Resultado Simula(TDateTime pAnterior, TDateTime pAgora, const std::vector<std::string>& pHorarios,
                 const std::vector<TDateTime>& pFeriados, bool pPermiteFeriado) {
    Resultado r;
    const TJanelaAgenda janela = JanelaDoTick(pAnterior, pAgora);
    for (const TDiaDaJanela& dia : DiasDaJanela(janela)) {
        // An exact comparison of TDateTime values, so a holiday has to be given as the bare date,
        // with no time of day.
        const bool feriado = std::find(pFeriados.begin(), pFeriados.end(), dia.Dia) != pFeriados.end();
        // A holiday without permission skips the whole day, so it yields neither runs nor notices.
        // The decision is made per day of the window: a gap over midnight can lose one day and
        // keep the other.
        if (!LeEntradasDoDia(feriado, pPermiteFeriado)) continue;
        for (const std::string& horario : pHorarios) {
            TDateTime hora = 0;
            EXPECT_TRUE(TryStrToTime(horario, hora)) << horario;
            // The subtraction turns the first covered moment into a minute of its day, comparable
            // with a bare time. With ticks at 23:58:30 and 00:01:40 the first day is read from
            // 23:59, minute 1439, so 00:00 (minute 0) is passed over for the 10th and counted for
            // the 11th alone.
            if (MinutoDe(hora) < MinutoDe(dia.LerAPartirDe) - MinutoDe(dia.Dia)) continue;  // not read
            const TDateTime quando = ComposeDateTime(dia.Dia, hora);
            switch (ClassificaEntrada(janela, dia, horario)) {
                case TSituacaoEntrada::Devida: r.Devidas.push_back(TextoMomento(quando)); break;
                case TSituacaoEntrada::AvisoUmaHora: r.Avisos.push_back(TextoMomento(quando)); break;
                case TSituacaoEntrada::Nenhuma: break;
            }
        }
    }
    // Within a day the entries come in the order of pHorarios, which need not be by time: the
    // table's list has 00:00 after 23:59.
    std::sort(r.Devidas.begin(), r.Devidas.end());
    return r;
}

TEST(RegrasFilaTest, DueEntriesAndNoticesPerTick) {
    // Neighbouring minutes around 10:00 show where a window begins and ends, the times from 11:00
    // on stand one hour after some of them, and those after midnight show which date an entry is
    // given.
    const std::vector<std::string> todas = {"09:58", "10:00", "10:01", "10:02", "10:03", "10:04",
                                            "11:00", "11:01", "11:03", "23:59", "00:00", "00:01",
                                            "00:30", "01:00"};
    struct Caso {
        const char* nome;
        // With anterior at 0 the tick is the first one and covers just its own minute.
        TDateTime anterior, agora;
        std::vector<TDateTime> feriados;
        bool permiteFeriado;
        std::vector<std::string> devidas, avisos;
    };
    const TDateTime dia = Momento(2026, 3, 10), seguinte = Momento(2026, 3, 11);
    // A window runs from the minute after the previous tick to the minute of this one. After a
    // lost tick each missed minute still gets its runs, but the notice looks one hour ahead of the
    // current minute alone: the tick at 10:03:20 makes 10:01 to 10:03 and announces 11:03, not
    // 11:01. At 23:30 the entry of 00:30 is an hour away but belongs to tomorrow, so it gets no
    // notice. The two-day gap is cut to the 1440 minutes from 10:01 on the 9th to 10:00 on the
    // 10th, which is why all fourteen entries appear exactly once.
    const std::vector<Caso> casos = {
        {"primeiro tick: só o seu minuto, nada do que passou", 0, Momento(2026, 3, 10, 10, 0, 5), {}, false,
         {"2026-03-10 10:00"}, {"2026-03-10 11:00"}},
        {"ticks 10:00:10 e 10:01:12: 10:01 no segundo", Momento(2026, 3, 10, 10, 0, 10),
         Momento(2026, 3, 10, 10, 1, 12), {}, false, {"2026-03-10 10:01"}, {"2026-03-10 11:01"}},
        {"tick perdido: 10:01 a 10:03 no tick das 10:03:20", Momento(2026, 3, 10, 10, 0, 10),
         Momento(2026, 3, 10, 10, 3, 20), {}, false,
         {"2026-03-10 10:01", "2026-03-10 10:02", "2026-03-10 10:03"}, {"2026-03-10 11:03"}},
        {"dois ticks no mesmo minuto: o segundo não faz nada", Momento(2026, 3, 10, 10, 0, 10),
         Momento(2026, 3, 10, 10, 0, 50), {}, false, {}, {}},
        {"meia-noite com tick perdido: 23:59, 00:00 e 00:01", Momento(2026, 3, 10, 23, 58, 30),
         Momento(2026, 3, 11, 0, 1, 40), {}, false,
         {"2026-03-10 23:59", "2026-03-11 00:00", "2026-03-11 00:01"}, {}},
        {"meia-noite sem tick perdido", Momento(2026, 3, 10, 23, 59, 50), Momento(2026, 3, 11, 0, 0, 49), {}, false,
         {"2026-03-11 00:00"}, {"2026-03-11 01:00"}},
        {"aviso perto da meia-noite: nada de amanhã", Momento(2026, 3, 10, 23, 29, 10),
         Momento(2026, 3, 10, 23, 30, 10), {}, false, {}, {}},
        {"relógio atrasado: nada até passar o tick anterior", Momento(2026, 3, 10, 10, 5), Momento(2026, 3, 10, 10, 0),
         {}, false, {}, {}},
        {"lacuna de dois dias: no máximo um dia, cada entrada uma vez", Momento(2026, 3, 8, 10, 0),
         Momento(2026, 3, 10, 10, 0, 30), {}, false,
         {"2026-03-09 10:01", "2026-03-09 10:02", "2026-03-09 10:03", "2026-03-09 10:04", "2026-03-09 11:00",
          "2026-03-09 11:01", "2026-03-09 11:03", "2026-03-09 23:59", "2026-03-10 00:00", "2026-03-10 00:01",
          "2026-03-10 00:30", "2026-03-10 01:00", "2026-03-10 09:58", "2026-03-10 10:00"},
         {"2026-03-10 11:00"}},
        {"feriado sem permissão: nem execuções nem avisos", Momento(2026, 3, 10, 9, 59, 10),
         Momento(2026, 3, 10, 10, 0, 10), {dia}, false, {}, {}},
        {"feriado com permissão", Momento(2026, 3, 10, 9, 59, 10), Momento(2026, 3, 10, 10, 0, 10), {dia}, true,
         {"2026-03-10 10:00"}, {"2026-03-10 11:00"}},
        {"feriado só no dia antigo da lacuna da meia-noite", Momento(2026, 3, 10, 23, 58, 30),
         Momento(2026, 3, 11, 0, 1, 40), {dia}, false, {"2026-03-11 00:00", "2026-03-11 00:01"}, {}},
        {"feriado só no dia novo da lacuna da meia-noite", Momento(2026, 3, 10, 23, 58, 30),
         Momento(2026, 3, 11, 0, 1, 40), {seguinte}, false, {"2026-03-10 23:59"}, {}},
    };
    for (const auto& c : casos) {
        const Resultado r = Simula(c.anterior, c.agora, todas, c.feriados, c.permiteFeriado);
        EXPECT_EQ(r.Devidas, c.devidas) << c.nome;
        EXPECT_EQ(r.Avisos, c.avisos) << c.nome;
    }
}

TEST(RegrasFilaTest, ATimeThatIsNoTimeIsNeverDue) {
    // The window is the single minute 00:00, so a bad time taken as zero would come out as due.
    // The valid "00:00" is checked first to show that an entry at that minute really is due here.
    const TJanelaAgenda janela = JanelaDoTick(0, Momento(2026, 3, 10, 0, 0, 5));
    const TDiaDaJanela dia = DiasDaJanela(janela).front();
    EXPECT_EQ(ClassificaEntrada(janela, dia, "00:00"), TSituacaoEntrada::Devida);
    for (const char* horario : {"25:00", "ab:cd", "10:61"})
        EXPECT_EQ(ClassificaEntrada(janela, dia, horario), TSituacaoEntrada::Nenhuma) << horario;
}

TEST(RegrasFilaTest, SameMinuteComparesDateAndMinute) {
    EXPECT_TRUE(MesmoMinuto(Momento(2026, 3, 10, 10, 0, 1), Momento(2026, 3, 10, 10, 0, 59)));
    // One second apart, yet in different minutes: the clock minute counts, not the distance. The
    // next pair has the same clock time on different days.
    EXPECT_FALSE(MesmoMinuto(Momento(2026, 3, 10, 10, 0, 59), Momento(2026, 3, 10, 10, 1, 0)));
    EXPECT_FALSE(MesmoMinuto(Momento(2026, 3, 9, 10, 0), Momento(2026, 3, 10, 10, 0)));
}

TEST(RegrasFilaTest, MomentAndTimeOfTheNextAttempt) {
    struct Caso {
        const char* nome;
        TDateTime falha;
        int32_t tempoPlano;
        bool zeroViraPadrao;  // the backup's and transfer's rule; a run back from the transfer keeps 0
        TDateTime momento;
        const char* hora;
    };
    // The attempt falls on a whole minute: the minute of the failure, plus the interval, plus one.
    // A failure at 10:05:30 with 2 minutes gives 10:08; with 0 or a negative interval the default
    // of 5 applies and gives 10:11. The extra minute makes up for the dropped seconds, so the
    // pause is not shorter than the interval: 10:10 would come after only four and a half minutes.
    const std::vector<Caso> casos = {
        {"10:05:30 com 0 minutos: 10:11", Momento(2026, 3, 10, 10, 5, 30), 0, true, Momento(2026, 3, 10, 10, 11),
         "10:11"},
        {"10:00:30 com 0 minutos: 10:06", Momento(2026, 3, 10, 10, 0, 30), 0, true, Momento(2026, 3, 10, 10, 6),
         "10:06"},
        {"10:05:30 com 2 minutos: 10:08", Momento(2026, 3, 10, 10, 5, 30), 2, true, Momento(2026, 3, 10, 10, 8),
         "10:08"},
        {"intervalo negativo vale o padrão", Momento(2026, 3, 10, 10, 5, 30), -3, true,
         Momento(2026, 3, 10, 10, 11), "10:11"},
        {"retorno ao início com 0: um minuto depois", Momento(2026, 3, 10, 23, 58, 10), 0, false,
         Momento(2026, 3, 10, 23, 59), "23:59"},
        {"passa da meia-noite e guarda a data", Momento(2026, 3, 10, 23, 57, 30), 5, true,
         Momento(2026, 3, 11, 0, 3), "00:03"},
    };
    for (const auto& c : casos) {
        // MinutosEntreTentativas is what replaces zero and negative intervals by the default;
        // MomentoTentativa takes the minutes as they are, so a 0 passed straight to it means the
        // next minute.
        const int32_t minutos = c.zeroViraPadrao ? MinutosEntreTentativas(c.tempoPlano) : c.tempoPlano;
        const TDateTime momento = MomentoTentativa(c.falha, minutos);
        EXPECT_EQ(TextoMomento(momento), TextoMomento(c.momento)) << c.nome;
        // The text holds only the clock time; the date past midnight survives in the moment alone,
        // which is why both are checked.
        EXPECT_EQ(HoraTentativaTexto(momento), c.hora) << c.nome;
    }
}

// A run a previous process left waiting in the queue keeps what is left of
// its retry pause when its recorded time ends within the hour, otherwise it
// is due at once.
TEST(RegrasFilaTest, AWaitingRunTakenUpAfterARestartKeepsWhatIsLeftOfItsPause) {
    struct Caso {
        const char* nome;
        const char* hora;
        TDateTime agora;
        TDateTime momento;
    };
    const TDateTime agora = Momento(2026, 3, 10, 10, 5, 30);
    // The recorded time has no date, so it is judged by how far ahead it next occurs, counted in
    // minutes. From 10:05, 11:05 is 60 minutes away and is kept, while 11:06 is 61 and means at
    // once. At 23:58 a recorded 00:03 is five minutes away, on the next day; at 00:01 a recorded
    // 23:59 is almost a day away, so it has passed. Empty or unreadable text must not strand the
    // run, so it is due at once too.
    const std::vector<Caso> casos = {
        {"pausa que ainda falta", "10:08", agora, Momento(2026, 3, 10, 10, 8)},
        {"uma hora adiante ainda vale", "11:05", agora, Momento(2026, 3, 10, 11, 5)},
        {"mais de uma hora adiante: já", "11:06", agora, agora},
        {"hora já passada: já", "09:40", agora, agora},
        {"o próprio minuto: já", "10:05", agora, agora},
        {"passa da meia-noite", "00:03", Momento(2026, 3, 10, 23, 58, 10), Momento(2026, 3, 11, 0, 3)},
        {"23:59 lida às 00:01: já", "23:59", Momento(2026, 3, 11, 0, 1, 0), Momento(2026, 3, 11, 0, 1, 0)},
        {"vazia", "", agora, agora},
        {"ilegível", "1x:07", agora, agora},
        {"fora do relógio", "24:10", agora, agora},
        {"sem dois-pontos", "10.08", agora, agora},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoMomento(MomentoRetomada(c.hora, c.agora)), TextoMomento(c.momento)) << c.nome;
}

TEST(RegrasFilaTest, DueOnTheFirstTickAtOrAfterTheMoment) {
    struct Caso {
        const char* nome;
        TDateTime momento, tick;
        bool devida;
    };
    // Date and minute are compared together. By clock time alone, an attempt set for 23:59 would
    // be missed by a tick at 00:01 the next day, and one set for 00:01 tomorrow would start today.
    const std::vector<Caso> casos = {
        {"tick no próprio minuto", Momento(2026, 3, 10, 10, 11), Momento(2026, 3, 10, 10, 11, 5), true},
        {"tick no minuto anterior", Momento(2026, 3, 10, 10, 11), Momento(2026, 3, 10, 10, 10, 59), false},
        {"lacuna 23:58 -> 00:01 com tentativa às 23:59", Momento(2026, 3, 10, 23, 59), Momento(2026, 3, 11, 0, 1, 40),
         true},
        {"ainda 23:58", Momento(2026, 3, 10, 23, 59), Momento(2026, 3, 10, 23, 58, 59), false},
        {"00:01 de amanhã não vale às 00:01 de hoje", Momento(2026, 3, 11, 0, 1), Momento(2026, 3, 10, 0, 1, 30),
         false},
    };
    for (const auto& c : casos) EXPECT_EQ(TentativaDevida(c.momento, c.tick), c.devida) << c.nome;
}

TEST(RegrasFilaTest, DecisionsOfOnePass) {
    using D = TDestinoTentativa;
    using C = TAcaoCabeca;
    const TDateTime agora = Momento(2026, 3, 10, 10, 11, 5);
    // Against the tick at 10:11:05, one attempt is due in the same minute and the other is 55
    // seconds away.
    const TDateTime devida = Momento(2026, 3, 10, 10, 11), futura = Momento(2026, 3, 10, 10, 12);
    struct Caso {
        const char* nome;
        // Three lists in order: workers as plan, run and whether started; plans waiting in the
        // queue; attempts as plan, run and moment.
        TRetratoFila retrato;
        std::vector<D> encerra, aguarda;  // per attempt, under each duplicate rule
        C cabeca;
    };
    // A due attempt is a duplicate when its plan is already queued or has a worker on another run.
    // A worker still listed with the same run, 70 and 70, is the attempt's own and does not block
    // it, but -1 stands for a run without a row, so two of them are not taken as the same run.
    // Attempts are decided in order: once run 70 of plan 7 becomes a worker, run 71 finds its plan
    // taken.
    const std::vector<Caso> casos = {
        {"nada em lista", {}, {}, {}, C::Nenhuma},
        {"só a fila: a cabeça é o primeiro da fila", {{}, {7, 8}, {}}, {}, {}, C::Iniciar},
        {"cabeça já iniciada", {{{7, 70, true}, {8, 80, false}}, {}, {}}, {}, {}, C::EmAndamento},
        {"cabeça feita e não iniciada", {{{7, 70, false}}, {}, {}}, {}, {}, C::Iniciar},
        {"tentativa ainda não devida fica", {{}, {}, {{7, 70, futura}}}, {D::Aguarda}, {D::Aguarda}, C::Nenhuma},
        {"tentativa devida de plano livre vira trabalhador", {{}, {}, {{7, 70, devida}}}, {D::NovoTrabalhador},
         {D::NovoTrabalhador}, C::Iniciar},
        {"mesmo plano esperando na fila", {{}, {7}, {{7, 70, devida}}}, {D::Duplicada}, {D::Aguarda}, C::Iniciar},
        {"mesmo plano com outro trabalhador", {{{7, 71, true}}, {}, {{7, 70, devida}}}, {D::Duplicada},
         {D::Aguarda}, C::EmAndamento},
        {"o trabalhador ainda listado leva a própria execução", {{{7, 70, true}}, {}, {{7, 70, devida}}},
         {D::NovoTrabalhador}, {D::NovoTrabalhador}, C::EmAndamento},
        {"execução sem linha não se confunde com outra sem linha", {{{7, -1, true}}, {}, {{7, -1, devida}}},
         {D::Duplicada}, {D::Aguarda}, C::EmAndamento},
        {"duas tentativas do mesmo plano na mesma passagem", {{}, {}, {{7, 70, devida}, {7, 71, devida}}},
         {D::NovoTrabalhador, D::Duplicada}, {D::NovoTrabalhador, D::Aguarda}, C::Iniciar},
        {"outro plano não é duplicado", {{{8, 80, true}}, {9}, {{7, 70, devida}}}, {D::NovoTrabalhador},
         {D::NovoTrabalhador}, C::EmAndamento},
    };
    // The duplicate rule changes only what happens to a blocked attempt, ended as a duplicate or
    // left waiting; the action on the head of the queue must come out the same under both.
    for (const auto& c : casos) {
        const TPlanoGestao encerra = PlanejaFila(c.retrato, agora, TRegraDuplicada::Encerra);
        const TPlanoGestao aguarda = PlanejaFila(c.retrato, agora, TRegraDuplicada::Aguarda);
        EXPECT_EQ(encerra.Tentativas, c.encerra) << c.nome;
        EXPECT_EQ(aguarda.Tentativas, c.aguarda) << c.nome;
        EXPECT_EQ(encerra.Cabeca, c.cabeca) << c.nome;
        EXPECT_EQ(aguarda.Cabeca, c.cabeca) << c.nome;
    }
}

}  // namespace
}  // namespace tv
