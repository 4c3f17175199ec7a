/*
 * Checks how TDateTime values, which count days and hold the time as a fraction, are rounded near
 * midnight and converted to and from UTC moments. Expected results are mostly compared as text
 * from Texto or TextoUtc, which keeps failures readable. Conversions that depend on local time
 * need the zone set first, so those tests create a FusoHorario before they convert.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/Relogio.h"
#include "support/FusoHorario.h"

namespace tv {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

std::string Texto(TDateTime pValor) { return FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", pValor); }

// A moment given in UTC.
system_clock::time_point Utc(int pAno, unsigned pMes, unsigned pDia, int pHora, int pMinuto, int pSegundo = 0) {
    return sys_days{year{pAno} / month{pMes} / day{pDia}} + hours{pHora} + minutes{pMinuto} + seconds{pSegundo};
}

// gmtime_r ignores the local zone, so the text is in UTC even while a test has another zone set.
std::string TextoUtc(system_clock::time_point pMomento) {
    const std::time_t t = system_clock::to_time_t(pMomento);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char texto[32];
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", &utc);
    return texto;
}

using teste::FusoHorario;

TEST(DateTimeTest, EveryReadingOfAValueWithinHalfAMillisecondOfMidnightTakesTheNextDay) {
    const TDateTime quarta = EncodeDate(2024, 1, 31);
    const TDateTime quinta = EncodeDate(2024, 2, 1);
    struct Caso {
        double msDoDia;
        TDateTime dia;
        double ms;  // of the day, after rounding
        int diaSemana;
    };
    // 86399999.5 rounds to 86400000, a full day, so the value reads as 0 ms of Thursday, day 5
    // when Sunday is 1. 86399999.4 rounds down and stays on Wednesday, day 4.
    const std::vector<Caso> casos = {
        {86399999.6, quinta, 0, 5},
        {86399999.5, quinta, 0, 5},
        {86399999.4, quarta, 86399999, 4},
        {0.4, quarta, 0, 4},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.msDoDia);
        const TDateTime valor = quarta + caso.msDoDia / MilissegundosPorDia;
        const TDateTime esperado = caso.dia + caso.ms / MilissegundosPorDia;
        EXPECT_EQ(Texto(valor), Texto(esperado));
        EXPECT_EQ(DateOf(valor), caso.dia);
        EXPECT_EQ(TimeOf(valor), caso.ms / MilissegundosPorDia);
        EXPECT_EQ(DayOfWeek(valor), caso.diaSemana);
        EXPECT_EQ(DateTimeToMilliseconds(valor), DateTimeToMilliseconds(esperado));
        // The date comes from one argument and the time from the other, so both must round alike.
        // A time rounded to 0 beside a date still on 31 January would land a whole day early.
        EXPECT_EQ(ComposeDateTime(valor, valor), esperado);
    }
}

TEST(DateTimeTest, ClockShowsLocalWallTimeAcrossDaylightSavingChanges) {
    struct Caso {
        const char* zona;
        system_clock::time_point utc;
        std::string local;
    };
    // Berlin is one hour ahead of UTC in winter and two in summer, so 00:59:59 UTC shows 01:59:59
    // and a second later the clock shows 03:00. São Paulo was three hours behind, and two in
    // summer.
    const std::vector<Caso> casos = {
        // Berlin 2024: 02:00 -> 03:00 on 31 March, 03:00 -> 02:00 on 27 October.
        {"Europe/Berlin", Utc(2024, 3, 31, 0, 59, 59), "31/03/2024 01:59:59.000"},
        {"Europe/Berlin", Utc(2024, 3, 31, 1, 0), "31/03/2024 03:00:00.000"},
        {"Europe/Berlin", Utc(2024, 10, 27, 0, 59, 59), "27/10/2024 02:59:59.000"},
        {"Europe/Berlin", Utc(2024, 10, 27, 1, 0), "27/10/2024 02:00:00.000"},
        {"Europe/Berlin", Utc(2024, 10, 27, 1, 30), "27/10/2024 02:30:00.000"},
        // São Paulo 2018: midnight -> 01:00 on 4 November (the day starts at
        // 01:00), midnight -> 23:00 of 17 February.
        {"America/Sao_Paulo", Utc(2018, 11, 4, 2, 59, 59), "03/11/2018 23:59:59.000"},
        {"America/Sao_Paulo", Utc(2018, 11, 4, 3, 0), "04/11/2018 01:00:00.000"},
        {"America/Sao_Paulo", Utc(2018, 2, 18, 1, 59, 59), "17/02/2018 23:59:59.000"},
        {"America/Sao_Paulo", Utc(2018, 2, 18, 2, 0), "17/02/2018 23:00:00.000"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.zona) + " " + TextoUtc(caso.utc));
        FusoHorario fuso(caso.zona);
        // The clock takes its moment from the function passed in, so the test does not depend on
        // the real time. The added 250 ms show that milliseconds survive.
        const RelogioDoSistema relogio([&] { return caso.utc + 250ms; });
        // The first 20 characters run up to and including the dot before the milliseconds.
        EXPECT_EQ(Texto(relogio.Agora()), caso.local.substr(0, 20) + "250");
        EXPECT_EQ(Texto(DeTimePoint(caso.utc)), caso.local);
    }
}

TEST(DateTimeTest, WallTimesAroundDaylightSavingChangesReadAsOneMomentWhateverWasReadBefore) {
    struct Caso {
        const char* zona;
        TDateTime local;
        std::string utc;
    };
    // A skipped time is read with the offset from before the change: 02:30 less one hour is 01:30
    // UTC, which the clock shows as 03:30. A time shown twice takes the summer offset: 02:30 less
    // two hours is 00:30 UTC.
    const std::vector<Caso> casos = {
        {"Europe/Berlin", EncodeDateTime(2024, 3, 31, 1, 59, 0, 0), "31/03/2024 00:59:00"},
        {"Europe/Berlin", EncodeDateTime(2024, 3, 31, 3, 0, 0, 0), "31/03/2024 01:00:00"},
        // Skipped: moved forward by the hour.
        {"Europe/Berlin", EncodeDateTime(2024, 3, 31, 2, 30, 0, 0), "31/03/2024 01:30:00"},
        // Shown twice: the first time.
        {"Europe/Berlin", EncodeDateTime(2024, 10, 27, 2, 30, 0, 0), "27/10/2024 00:30:00"},
        {"Europe/Berlin", EncodeDateTime(2024, 10, 27, 3, 0, 0, 0), "27/10/2024 02:00:00"},
        // The midnight that São Paulo skipped is 01:00.
        {"America/Sao_Paulo", EncodeDate(2018, 11, 4), "04/11/2018 03:00:00"},
        {"America/Sao_Paulo", EncodeDateTime(2018, 2, 17, 23, 30, 0, 0), "18/02/2018 01:30:00"},
        {"America/Sao_Paulo", EncodeDateTime(2018, 2, 18, 0, 0, 0, 0), "18/02/2018 03:00:00"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.zona) + " " + Texto(caso.local));
        FusoHorario fuso(caso.zona);
        // What was converted just before (a summer or a winter time) must not
        // change the answer.
        for (const TDateTime antes : {EncodeDate(2024, 7, 1), EncodeDate(2024, 12, 1)}) {
            ParaTimePoint(antes);
            EXPECT_EQ(TextoUtc(ParaTimePoint(caso.local)), caso.utc);
        }
    }
}

TEST(DateTimeTest, EveryWallTimeOfAChangeDayComesBackAndDurationsCountRealTime) {
    FusoHorario fuso("Europe/Berlin");
    for (const TDateTime dia : {EncodeDate(2024, 3, 31), EncodeDate(2024, 10, 27)}) {
        for (int minuto = 0; minuto < 24 * 60; ++minuto) {
            const TDateTime local = dia + minuto / MinutosPorDia;
            // Minutes 120 to 179 are 02:00 to 02:59, which the clock skips in March, so they
            // cannot come back as themselves. In October both passes of an hour show the same
            // text, so no minute is left out.
            const bool pulada = dia == EncodeDate(2024, 3, 31) && minuto >= 120 && minuto < 180;
            if (!pulada) {
                EXPECT_EQ(Texto(DeTimePoint(ParaTimePoint(local))), Texto(local)) << Texto(local);
            }
        }
    }
    const auto instante = [](int pDia, int pMes, int pHora) {
        return ParaTimePoint(EncodeDateTime(2024, pMes, pDia, pHora, 0, 0, 0));
    };
    // On the wall clock these spans look like 2 and 24 hours. The hour lost in March and the one
    // gained in October make them 1 and 25.
    EXPECT_EQ(instante(31, 3, 3) - instante(31, 3, 1), 1h);
    EXPECT_EQ(instante(28, 10, 0) - instante(27, 10, 0), 25h);
}

}  // namespace
}  // namespace tv
