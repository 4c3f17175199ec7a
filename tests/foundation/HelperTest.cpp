/*
 * Checks the date helpers that change a TDateTime in place, and the small functions that validate,
 * format and take apart a date. The arithmetic tests share one pattern: copy a start value, run
 * the operation on the copy and compare its formatted text, so that a failure shows readable
 * dates. Months and years treat a missing day differently: the month step goes on until the day
 * exists, while the year step falls back to the 28th of February. The later arithmetic tests cover
 * rounding near midnight and the end of the calendar.
 */
#include "foundation/Helper.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Excecao.h"

namespace tv {
namespace {

std::string Texto(TDateTime pValor) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", pValor); }

TEST(HelperTest, AdicionaMesesMantendoDiaStepsUntilTheDayExists) {
    struct Caso {
        TDateTime valor;
        int32_t n;
        std::string esperado;
    };
    // The whole step of n months is repeated until the month has the day. From 31/12/2026 by 2,
    // February, April and June 2027 are passed over and August is the first with a 31st. A
    // negative step searches backwards in the same way, from 30/03 past February to 30/01.
    const std::vector<Caso> casos = {
        {EncodeDateTime(2026, 1, 31, 0, 0, 0, 0), 1, "31/03/2026 00:00:00"},
        {EncodeDateTime(2026, 1, 30, 10, 15, 0, 0), 1, "30/03/2026 10:15:00"},
        {EncodeDateTime(2024, 2, 29, 8, 0, 0, 0), 12, "29/02/2028 08:00:00"},
        {EncodeDateTime(2096, 2, 29, 0, 0, 0, 0), 48, "29/02/2104 00:00:00"},  // 2100 is no leap year
        {EncodeDateTime(2026, 5, 15, 9, 0, 0, 0), 0, "15/05/2026 09:00:00"},
        {EncodeDateTime(2026, 3, 30, 0, 0, 0, 0), -1, "30/01/2026 00:00:00"},
        {EncodeDateTime(2026, 12, 31, 23, 59, 59, 0), 2, "31/08/2027 23:59:59"},
        {EncodeDateTime(2026, 1, 15, 0, 0, 0, 0), 1, "15/02/2026 00:00:00"},
    };
    for (const auto& caso : casos) {
        TDateTime valor = caso.valor;
        AdicionaMesesMantendoDia(valor, caso.n);
        EXPECT_EQ(Texto(valor), caso.esperado) << Texto(caso.valor) << " + " << caso.n;
    }
}

TEST(HelperTest, AddingDaysWeeksAndYearsKeepsTheTimeOfDay) {
    const TDateTime base = EncodeDateTime(2024, 2, 29, 17, 31, 23, 0);
    struct Caso {
        // The four operations share this signature, so one loop can run them all through a
        // pointer.
        void (*operacao)(TDateTime&, int32_t);
        int32_t n;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {AdicionaDias, 1, "01/03/2024 17:31:23"},      {AdicionaDias, -60, "31/12/2023 17:31:23"},
        {AdicionaDias, 0, "29/02/2024 17:31:23"},      {AdicionaSemanas, 1, "07/03/2024 17:31:23"},
        {AdicionaSemanas, -9, "28/12/2023 17:31:23"},  {AdicionaAnos, 1, "28/02/2025 17:31:23"},
        {AdicionaAnos, 4, "29/02/2028 17:31:23"},      {AdicionaAnos, -1, "28/02/2023 17:31:23"},
    };
    for (const auto& caso : casos) {
        TDateTime valor = base;
        caso.operacao(valor, caso.n);
        EXPECT_EQ(Texto(valor), caso.esperado) << caso.n;
    }
}

TEST(HelperTest, ArithmeticOnAValueWithinHalfAMillisecondOfMidnightTakesDayAndTimeFromTheSameRounding) {
    // 31/01/2024 23:59:59.9996 reads as 01/02/2024 00:00:00.000 everywhere.
    const TDateTime quaseMeiaNoite = EncodeDate(2024, 1, 31) + 86399999.6 / MilissegundosPorDia;
    struct Caso {
        void (*operacao)(TDateTime&, int32_t);
        int32_t n;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {AdicionaMesesMantendoDia, 1, "01/03/2024 00:00:00.000"},
        {AdicionaAnos, 1, "01/02/2025 00:00:00.000"},
        {AdicionaDias, 1, "02/02/2024 00:00:00.000"},
        {AdicionaSemanas, -1, "25/01/2024 00:00:00.000"},
    };
    for (const auto& caso : casos) {
        TDateTime valor = quaseMeiaNoite;
        caso.operacao(valor, caso.n);
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", valor), caso.esperado) << caso.n;
    }
}

TEST(HelperTest, ResultOutsideTheCalendarRaises) {
    // Adding 31 days gives 01/01/10000, the first day past the calendar; 30 would still fit.
    TDateTime valor = EncodeDate(9999, 12, 1);
    EXPECT_THROW(AdicionaDias(valor, 31), EConvertError);
    EXPECT_THROW(AdicionaAnos(valor, 1), EConvertError);
    EXPECT_THROW(AdicionaMesesMantendoDia(valor, 1), EConvertError);
    // This many weeks, times seven, does not fit in 32 bits; a wrapped product could land on a
    // valid date and hide the error.
    EXPECT_THROW(AdicionaSemanas(valor, INT32_MAX), EConvertError);
    // A failed operation leaves its argument untouched, which is also why the four calls above can
    // share one variable.
    EXPECT_EQ(Texto(valor), "01/12/9999 00:00:00");
}

TEST(HelperTest, DataValidaReadsTheFixedDateLayout) {
    // One-digit days and months, spaces around the text and a time with or without seconds are
    // accepted. An hour without minutes, a five-digit year and a day missing from that month are
    // refused.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"14/12/2026", true},          {"14/12/2026 17:31", true},  {"14/12/2026 17:31:23", true},
        {"1/2/2026", true},            {" 14/12/2026 ", true},      {"29/02/2024", true},
        {"29/02/2026", false},         {"31/04/2026", false},       {"2026-12-14", false},
        {"14-12-2026", false},         {"", false},                 {"14/12", false},
        {"14/12/2026 25:00", false},   {"14/12/2026x", false},      {"14/12/202617:31", false},
        {"14/12/2026 17", false},      {"14/12/20266", false},      {"  /  /    ", false},
    };
    for (const auto& [texto, valida] : casos) EXPECT_EQ(DataValida(texto), valida) << "'" << texto << "'";
}

TEST(HelperTest, SmallAccessors) {
    const TDateTime segunda = EncodeDateTime(2026, 12, 14, 17, 31, 23, 0);
    EXPECT_TRUE(TextoVazio(""));
    EXPECT_FALSE(TextoVazio(" "));
    EXPECT_EQ(Ano(segunda), 2026);
    // The week is numbered from Sunday as 1 to Saturday as 7, so this Monday is 2.
    EXPECT_EQ(DiaDaSemana(segunda), 2);
    EXPECT_EQ(DiaDaSemana(EncodeDate(2026, 12, 13)), 1);
    EXPECT_EQ(DiaDaSemana(EncodeDate(2026, 12, 19)), 7);
    // An empty format falls back to dd/mm/yyyy, which drops the time.
    EXPECT_EQ(FormataData(segunda, ""), "14/12/2026");
    EXPECT_EQ(FormataData(segunda, "yyyy-mm-dd hh:nn"), "2026-12-14 17:31");
}

}  // namespace
}  // namespace tv
