#pragma once
// The system's dates and times: a double counting days since 1899-12-30, its
// fraction the time of day, always in local time. One number that compares,
// adds and subtracts as time does (a day is 1.0, an hour 1/24), so every layer
// exchanges dates in this form (the database columns, the schedules, the
// cloud texts).
//
// The whole part is the day and the fraction's absolute value the time of
// day, also before day 0: -1.25 is 1899-12-29 06:00, not 1899-12-28 18:00.
// So a value splits into its date and its time of day the same way on
// either side of day 0 (truncate for the day, drop the sign for the time).
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tv {

using TDateTime = double;

constexpr double HorasPorDia = 24.0;
constexpr double MinutosPorDia = 1440.0;
constexpr double SegundosPorDia = 86400.0;
constexpr double MilissegundosPorDia = 86400000.0;
// Day number of 1970-01-01.
constexpr int DiaUnixEpoca = 25569;

struct TPartesDataHora {
    int Ano = 1899, Mes = 12, Dia = 30;
    int Hora = 0, Minuto = 0, Segundo = 0, Milissegundo = 0;
};

bool AnoBissexto(int pAno);
// Days of the month (28..31); 0 for a month outside 1..12.
int DiasDoMes(int pAno, int pMes);

bool TryEncodeDate(int pAno, int pMes, int pDia, TDateTime& pResultado);
bool TryEncodeTime(int pHora, int pMinuto, int pSegundo, int pMilissegundo, TDateTime& pResultado);
// Raise EConvertError on an invalid date or time.
TDateTime EncodeDate(int pAno, int pMes, int pDia);
TDateTime EncodeTime(int pHora, int pMinuto, int pSegundo, int pMilissegundo);
TDateTime EncodeDateTime(int pAno, int pMes, int pDia, int pHora, int pMinuto, int pSegundo,
                         int pMilissegundo);

// Every reading of a value's day or time rounds the value to the
// millisecond first, the same way: 23:59:59.9996 is the next day's
// 00:00:00.000 for DecodeDateTime, DateOf, TimeOf, DayOfWeek, the text
// formats and the date arithmetic alike.
TPartesDataHora DecodeDateTime(TDateTime pValor);

TDateTime DateOf(TDateTime pValor);  // whole days
TDateTime TimeOf(TDateTime pValor);  // fraction of the day, never negative
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime pValor);

// Local-time conversions, in the zone of the process (TZ). A wall time that
// a daylight-saving change back shows twice is read as its first
// occurrence; one that a change forward skips is moved forward by the
// change (02:30 on a night that jumps from 02:00 to 03:00 is 03:30).
TDateTime DeTimePoint(std::chrono::system_clock::time_point pMomento);
std::chrono::system_clock::time_point ParaTimePoint(TDateTime pValor);
TDateTime DeTimeT(std::time_t pSegundos);

// Formats a value with the date-time format specifiers (case-insensitive):
// d dd ddd dddd, m mm mmm mmmm (minutes right after h/hh), yy yyyy, h hh,
// n nn, s ss, z zzz, am/pm, a/p, "/" and ":" as the fixed separators, and
// text in single or double quotes copied as written. Other characters are
// copied as they stand.
std::string FormatDateTime(std::string_view pFormato, TDateTime pValor);

// A date part and a time of day joined as above (the time keeps its
// absolute fraction on a negative day).
TDateTime ComposeDateTime(TDateTime pData, TDateTime pHora);

// A value on a linear millisecond scale (0 = 1899-12-30 00:00), rounded to
// the millisecond, and back. Differences between values are taken here, so
// that whole days and minutes come out exact.
int64_t DateTimeToMilliseconds(TDateTime pValor);
TDateTime MillisecondsToDateTime(int64_t pMilissegundos);

// How date and time texts are read. The system has no regional settings:
// its texts are "dd/mm/yyyy" with "/" and "hh:nn:ss" with ":" unless a caller
// says otherwise. Only the order of d, m and y in FormatoData matters for
// reading (the separator is SeparadorData); times are always read as
// hh:nn[:ss[.zzz]] with SeparadorHora, 24-hour.
struct TFormatoDataHora {
    char SeparadorData = '/';
    char SeparadorHora = ':';
    std::string FormatoData = "dd/mm/yyyy";
    std::string FormatoHora = "hh:nn:ss";
};

// Reading texts. A date is three numbers of 1 to 4 digits in the format's
// order; a year written with 1 or 2 digits falls in the 100 years that end
// 50 years after the current one. Blanks around the parts are allowed, and
// a date and a time are separated by at least one blank. Nothing else may
// follow.
bool TryStrToDate(std::string_view pTexto, TDateTime& pResultado, const TFormatoDataHora& pFormato = {});
bool TryStrToTime(std::string_view pTexto, TDateTime& pResultado, const TFormatoDataHora& pFormato = {});
// A date optionally followed by a time.
bool TryStrToDateTime(std::string_view pTexto, TDateTime& pResultado,
                      const TFormatoDataHora& pFormato = {});
// The same, raising EConvertError "'<text>' não é uma data e hora válida".
TDateTime StrToDateTime(std::string_view pTexto, const TFormatoDataHora& pFormato = {});

}  // namespace tv
