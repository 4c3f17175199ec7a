/*
 * Checks TDateUtil, which reads, completes and validates dates and times typed as text, names
 * months and measures the distance between two moments. Validation reports a failure by raising an
 * exception whose message is the text to show, so the tests turn that message into a string and
 * compare it in full, an empty string meaning that nothing was raised. Larger sets of inputs sit
 * in tables, and a failing row prints its input. Where a result depends on today's date, the test
 * sets the clock through GuardaRelogio before the call.
 */
#include "foundation/DateUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Excecao.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using teste::GuardaRelogio;

// Only Exception and its descendants are turned into text; anything else leaves the function and
// fails the test.
std::string MensagemDe(const std::function<void()>& pAcao) {
    try {
        pAcao();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "";
}

// A separator of 0 and an empty format select the defaults, day/month/year with ':' in the time. A
// missing time means midnight and missing seconds mean zero. The fraction is a decimal part of a
// second: ".5" is 500 ms, not 5. In "hh'h'nn" the quotes make the middle h a literal, since h is
// also the hour code.
TEST(DateUtilTest, StrToDateFormatReadsTheGivenLayout) {
    struct Caso {
        std::string texto;
        char sepData, sepHora;
        std::string formatoData, formatoHora;
        TDateTime esperado;
    };
    const std::vector<Caso> casos = {
        {"2026-12-14 17:31:23", '-', ':', "YYYY-MM-DD", "HH:NN:SS", EncodeDateTime(2026, 12, 14, 17, 31, 23, 0)},
        {"2026-12-14", '-', ':', "YYYY-MM-DD", "HH:NN:SS", EncodeDate(2026, 12, 14)},
        {"2026-1-5 7:05", '-', ':', "YYYY-MM-DD", "HH:NN:SS", EncodeDateTime(2026, 1, 5, 7, 5, 0, 0)},
        {"2026-12-14 17:31:23.5", '-', ':', "YYYY-MM-DD", "", EncodeDateTime(2026, 12, 14, 17, 31, 23, 500)},
        {"14/12/2026 17:31:23", 0, 0, "", "", EncodeDateTime(2026, 12, 14, 17, 31, 23, 0)},
        {"12.14.2026 17h31", '.', 'h', "mm.dd.yyyy", "hh'h'nn", EncodeDateTime(2026, 12, 14, 17, 31, 0, 0)},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TDateUtil::StrToDateFormat(c.texto, c.sepData, c.sepHora, c.formatoData, c.formatoHora),
                  c.esperado)
            << c.texto;
}

// The whole text must fit the layout: a "T" between date and time, a trailing "Z", an hour without
// minutes or a five-digit year each raise. So do values out of range, such as hour 24, minute 60
// or 30 February; none of them rolls over into the next unit.
TEST(DateUtilTest, StrToDateFormatRaisesOnATextThatDoesNotFit) {
    const std::vector<std::string> ruins = {
        "2026-12-14T17:31:23", "14/12/2026",          "2026-13-01 00:00:00", "2026-02-30",
        "",                    "2026-12-14 17:31:23Z", "2026-12-14 24:00:00", "2026-12-14 17:60",
        "2026-12",             "17:31:23",            "2026-12-14 17",       "20261-12-14",
    };
    for (const auto& texto : ruins) {
        EXPECT_THROW(TDateUtil::StrToDateFormat(texto, '-', ':', "YYYY-MM-DD", "HH:NN:SS"), EConvertError)
            << texto;
    }
    EXPECT_EQ(MensagemDe([] { TDateUtil::StrToDateFormat("x", '-', ':', "YYYY-MM-DD", "HH:NN:SS"); }),
              "'x' não é uma data e hora válida");
}

// The window starts 50 years before the clock's year: with 2026 it covers 1976 to 2075, so 75
// gives 2075 and 76 gives 1976. A year typed with three digits is taken as it stands, and "026" is
// the year 26.
TEST(DateUtilTest, TwoDigitYearsFallInTheWindowAroundTheClock) {
    GuardaRelogio relogio(EncodeDate(2026, 6, 1));
    EXPECT_EQ(TDateUtil::StrToDateFormat("14/12/75", 0, 0, "", ""), EncodeDate(2075, 12, 14));
    EXPECT_EQ(TDateUtil::StrToDateFormat("14/12/76", 0, 0, "", ""), EncodeDate(1976, 12, 14));
    EXPECT_EQ(TDateUtil::StrToDateFormat("14/12/026", 0, 0, "", ""), EncodeDate(26, 12, 14));
}

// Blank or non-numeric parts come from the default date, while a complete but impossible date
// gives "". Two-digit years here split at a fixed point, 60 giving 2060 and 61 giving 1961, and
// three digits get a leading 1, so 999 becomes 1999. The table runs before the clock is set, so
// its results may not depend on the day of the run.
TEST(DateUtilTest, MontaDataCompletesATypedDate) {
    const TDateTime padrao = EncodeDate(2026, 12, 14);
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"05/  /99", "05/12/1999"},   {"31/02/2026", ""},           {"  /  /    ", "14/12/2026"},
        {"05/03/60", "05/03/2060"},   {"05/03/61", "05/03/1961"},   {"05/03/999", "05/03/1999"},
        {"05/03/100", "05/03/1100"},  {" 5/ 3/2027", "05/03/2027"}, {"xx/yy/zzzz", "14/12/2026"},
        {"29/02/2026", ""},           {"01/13/2026", ""},           {"", "14/12/2026"},
        {"7", "07/12/2026"},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(TDateUtil::MontaData(texto, padrao), esperado) << texto;

    // Without a second argument the missing month and year come from the clock, here January 2027.
    GuardaRelogio relogio(EncodeDateTime(2027, 1, 2, 23, 0, 0, 0));
    EXPECT_EQ(TDateUtil::MontaData("10/  /    "), "10/01/2027");
}

// An untouched date mask, slashes and blanks, is reported as left blank, but an empty string as
// invalid. The label is recased to one capital and lower case, accents included: "ÉPOCA" becomes
// "Época". The two spaces that end the invalid messages are part of the expected text.
TEST(DateUtilTest, ValidaDataAndValidaHoraMessages) {
    EXPECT_TRUE(TDateUtil::ValidaData("14/12/2026", "data"));
    EXPECT_EQ(MensagemDe([] { TDateUtil::ValidaData("  /  /    ", "data INICIAL"); }),
              "Data inicial não pode ficar em branco.");
    EXPECT_EQ(MensagemDe([] { TDateUtil::ValidaData("32/01/2026", "data"); }), "Data inválida.  ");
    EXPECT_EQ(MensagemDe([] { TDateUtil::ValidaData("", "ÉPOCA"); }), "Época inválida.  ");

    // Times differ from dates here: an empty string is accepted, and the untouched mask "  :  " is
    // invalid.
    EXPECT_TRUE(TDateUtil::ValidaHora("", "hora"));
    EXPECT_TRUE(TDateUtil::ValidaHora("17:31", "hora"));
    EXPECT_TRUE(TDateUtil::ValidaHora("17:31:23", "hora"));
    EXPECT_EQ(MensagemDe([] { TDateUtil::ValidaHora("25:00", "HORA final"); }), "Hora final inválida.  ");
    EXPECT_EQ(MensagemDe([] { TDateUtil::ValidaHora("  :  ", "hora"); }), "Hora inválida.  ");
}

// The active end decides which label opens the message, and permiteIgual decides both whether
// equal dates pass and how the message is worded. "Ini" and "Fim" are case-sensitive: with "" or
// "ini" a start after the end passes, as no comparison is made. The other end is validated as
// well, so 30/02 as the end fails while "Ini" is active.
TEST(DateUtilTest, ValidaPeriodoComparesTheActiveEnd) {
    struct Caso {
        std::string inicio, fim, ativa;
        bool permiteIgual;
        std::string mensagem;  // "" = True
    };
    const std::vector<Caso> casos = {
        {"14/12/2026", "14/12/2026", "Ini", false, "Data Inicial deve ser menor que data final."},
        {"14/12/2026", "14/12/2026", "Ini", true, ""},
        {"15/12/2026", "14/12/2026", "Ini", true, "Data Inicial não pode ser maior que data final."},
        {"13/12/2026", "14/12/2026", "Ini", false, ""},
        {"14/12/2026", "14/12/2026", "Fim", false, "Data Final deve ser maior que data inicial."},
        {"14/12/2026", "14/12/2026", "Fim", true, ""},
        {"15/12/2026", "14/12/2026", "Fim", true, "Data Final não pode ser menor que data inicial."},
        {"15/12/2026", "14/12/2026", "", false, ""},
        {"15/12/2026", "14/12/2026", "ini", false, ""},
        {"  /  /    ", "14/12/2026", "Ini", false, "Data inicial não pode ficar em branco."},
        {"14/12/2026", "30/02/2026", "Ini", false, "Data final inválida.  "},
    };
    for (const auto& c : casos) {
        // The lambda returns nothing, so the True result is checked inside it. When the call
        // raises, that check is skipped and only the message is compared.
        const std::string mensagem = MensagemDe([&] {
            EXPECT_TRUE(TDateUtil::ValidaPeriodo(c.inicio, c.fim, "Data Inicial", "Data Final", c.ativa,
                                                 c.permiteIgual));
        });
        EXPECT_EQ(mensagem, c.mensagem) << c.inicio << " " << c.fim << " " << c.ativa << " " << c.permiteIgual;
    }
}

// Times compare by value, not as text: "08:00" equals "08:00:00", and 08:59:59 is before 09:00 by
// one second. An empty start passes without a message, in line with ValidaHora.
TEST(DateUtilTest, ValidaHorarioComparesTimes) {
    struct Caso {
        std::string inicio, fim, ativa;
        bool permiteIgual;
        std::string mensagem;
    };
    const std::vector<Caso> casos = {
        {"08:00", "08:00", "Ini", false, "Hora Inicial deve ser menor que hora final."},
        {"08:00", "08:00:00", "Ini", true, ""},
        {"09:00", "08:59:59", "Fim", true, "Hora Final não pode ser menor que hora inicial."},
        {"07:00", "08:00", "Fim", false, ""},
        {"", "08:00", "Ini", false, ""},
        {"8h", "08:00", "Ini", false, "Hora inicial inválida.  "},
    };
    for (const auto& c : casos) {
        const std::string mensagem = MensagemDe([&] {
            EXPECT_TRUE(TDateUtil::ValidaHorario(c.inicio, c.fim, "Hora Inicial", "Hora Final", c.ativa,
                                                 c.permiteIgual));
        });
        EXPECT_EQ(mensagem, c.mensagem) << c.inicio << " " << c.fim << " " << c.ativa;
    }
}

// Numbers just outside 1 to 12 give an empty name instead of raising.
TEST(DateUtilTest, MonthNames) {
    EXPECT_EQ(TDateUtil::RetornaNomeMes(1), "Janeiro");
    EXPECT_EQ(TDateUtil::RetornaNomeMes(3), "Março");
    EXPECT_EQ(TDateUtil::RetornaNomeMes(12), "Dezembro");
    EXPECT_EQ(TDateUtil::RetornaNomeMes(0), "");
    EXPECT_EQ(TDateUtil::RetornaNomeMes(13), "");
}

// Full 24-hour spans are counted, not changes of calendar date: 23:59 to 00:01 is 0 days, and one
// millisecond short of a day is also 0. The result has no sign, so each pair is checked in both
// orders. The last pair crosses 30/12/1899, day zero of Delphi's TDateTime.
TEST(DateUtilTest, RetornaDiferencaEmDiasCountsWholeDaysEitherWay) {
    struct Caso {
        TDateTime a, b;
        int32_t dias;
    };
    const std::vector<Caso> casos = {
        {EncodeDateTime(2026, 12, 14, 10, 15, 0, 0), EncodeDateTime(2026, 12, 15, 10, 15, 0, 0), 1},
        {EncodeDateTime(2026, 12, 14, 10, 0, 0, 0), EncodeDateTime(2026, 12, 15, 9, 59, 59, 999), 0},
        {EncodeDateTime(2026, 12, 14, 23, 59, 0, 0), EncodeDateTime(2026, 12, 15, 0, 1, 0, 0), 0},
        {EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), 366},
        {EncodeDate(2026, 12, 14), EncodeDate(2026, 12, 14), 0},
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 1},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TDateUtil::RetornaDiferencaEmDias(c.a, c.b), c.dias) << c.a << " " << c.b;
        EXPECT_EQ(TDateUtil::RetornaDiferencaEmDias(c.b, c.a), c.dias) << c.b << " " << c.a;
    }
}

TEST(DateUtilTest, DiferencaEmMinutosRoundsHalvesToEven) {
    const TDateTime base = EncodeDateTime(2026, 12, 14, 17, 0, 0, 0);
    // Offsets are added in whole milliseconds, so a half minute is exact; adding fractions of a
    // day in floating point could land just beside it and change the rounding.
    const auto mais = [&](int pSegundos, int pMs = 0) {
        return MillisecondsToDateTime(DateTimeToMilliseconds(base) + pSegundos * 1000LL + pMs);
    };
    struct Caso {
        TDateTime dataHora1;
        int64_t minutos;
    };
    // The sign is that of dataHora1 minus base. Halves go to the even neighbour: 30 s is 0.5 and
    // gives 0, 90 s is 1.5 and gives 2, 150 s is 2.5 and gives 2, 210 s is 3.5 and gives 4. At
    // 89.999 s the value is just below 1.5 and gives 1, which shows that only exact halves follow
    // that rule.
    const std::vector<Caso> casos = {
        {mais(30), 0},   {mais(90), 2},       {mais(150), 2},  {mais(-30), 0},  {mais(-90), -2},
        {mais(-150), -2}, {mais(89, 999), 1}, {mais(90, 1), 2}, {mais(210), 4}, {mais(86400), 1440},
        {base, 0},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TDateUtil::DiferencaEmMinutos(c.dataHora1, base), c.minutos) << FormatDateTime("hh:nn:ss.zzz", c.dataHora1);
}

}  // namespace
}  // namespace tv
