/*
 * Converts between TDateTime day counts, calendar parts, system clock times and texts. Calendar
 * dates go through a day number counted from 1970-01-01, which DiaUnixEpoca shifts to the scale of
 * TDateTime. Readings of a value's day or time pass through DiaEMilissegundo, so that formatting,
 * decoding and arithmetic agree on the rounding. Texts are read by a Leitor cursor that LeData and
 * LeHora move forward, and LeTextoInteiro accepts the result only when the whole text was used.
 * Code that joins a day and a time subtracts the time when the day is negative, because the
 * fraction counts by its absolute value.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/Excecao.h"
#include "platform/Relogio.h"

namespace tv {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DiasDesdeEpoca(int64_t y, unsigned m, unsigned d) {
    // The year is taken to start in March, so that a leap day is the last day of its year and the
    // month lengths before it follow one fixed pattern. January and February thus belong to the
    // year before.
    y -= m <= 2;
    // 400 Gregorian years are always 146097 days. Division truncates toward zero, so a negative
    // year is lowered by 399 first to land in the era below it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // 153 days is the length of five months from March on, and the integer division spreads the
    // 30s and 31s. January 1 gives (153 * 10 + 2) / 5 + 1 - 1 = 306, the days from March to
    // December.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the sum is 4 *
    // 146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DiasDesdeEpoca: it finds the 400-year era, the year in it, then the month and day,
// again with years that start in March.
void DataDosDias(int64_t z, int& ano, int& mes, int& dia) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365; otherwise the last day of a leap cycle
    // would count as a year of its own. Day 1460, the first February 29 of an era, gives (1460 -
    // 1) / 365 = 3, still the fourth year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March. Day 306 gives (5 * 306 + 2) / 153 = 10, which the lines below turn into
    // January 1.
    const unsigned mp = (5 * doy + 2) / 153;
    dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that follows their March-based year.
    ano = static_cast<int>(y + (mes <= 2));
}

const char* const NomesMesCurtos[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                      "jul", "ago", "set", "out", "nov", "dez"};
const char* const NomesMesLongos[] = {"janeiro", "fevereiro", "março",    "abril",
                                      "maio",    "junho",     "julho",    "agosto",
                                      "setembro", "outubro",  "novembro", "dezembro"};
// Indexed by DayOfWeek - 1, so the order must start on Sunday.
const char* const NomesDiaCurtos[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const NomesDiaLongos[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                      "quinta-feira", "sexta-feira", "sábado"};

// Pads on the left only: a number with more than pDigitos digits is kept whole.
std::string ComZeros(int pValor, int pDigitos) {
    std::string texto = std::to_string(pValor);
    while (static_cast<int>(texto.size()) < pDigitos) texto.insert(texto.begin(), '0');
    return texto;
}

}  // namespace

bool AnoBissexto(int pAno) { return (pAno % 4 == 0) && (pAno % 100 != 0 || pAno % 400 == 0); }

int DiasDoMes(int pAno, int pMes) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (pMes < 1 || pMes > 12) return 0;
    return (pMes == 2 && AnoBissexto(pAno)) ? 29 : dias[pMes - 1];
}

bool TryEncodeDate(int pAno, int pMes, int pDia, TDateTime& pResultado) {
    // The month needs no test of its own: DiasDoMes answers 0 for a bad one, and no day from 1 up
    // fits in that. pResultado is left untouched on failure.
    if (pAno < 1 || pAno > 9999 || pDia < 1 || pDia > DiasDoMes(pAno, pMes)) return false;
    pResultado = static_cast<double>(DiasDesdeEpoca(pAno, static_cast<unsigned>(pMes),
                                                    static_cast<unsigned>(pDia)) +
                                     DiaUnixEpoca);
    return true;
}

bool TryEncodeTime(int pHora, int pMinuto, int pSegundo, int pMilissegundo, TDateTime& pResultado) {
    if (pHora < 0 || pHora > 23 || pMinuto < 0 || pMinuto > 59 || pSegundo < 0 || pSegundo > 59 ||
        pMilissegundo < 0 || pMilissegundo > 999)
        return false;
    // The result is in [0, 1): 06:00 is 21600000 / 86400000 = 0.25.
    pResultado = (((pHora * 60.0 + pMinuto) * 60.0 + pSegundo) * 1000.0 + pMilissegundo) /
                 MilissegundosPorDia;
    return true;
}

TDateTime EncodeDate(int pAno, int pMes, int pDia) {
    TDateTime r = 0;
    if (!TryEncodeDate(pAno, pMes, pDia, r)) throw EConvertError("Data inválida");
    return r;
}

TDateTime EncodeTime(int pHora, int pMinuto, int pSegundo, int pMilissegundo) {
    TDateTime r = 0;
    if (!TryEncodeTime(pHora, pMinuto, pSegundo, pMilissegundo, r)) throw EConvertError("Hora inválida");
    return r;
}

TDateTime EncodeDateTime(int pAno, int pMes, int pDia, int pHora, int pMinuto, int pSegundo,
                         int pMilissegundo) {
    const TDateTime data = EncodeDate(pAno, pMes, pDia);
    const TDateTime hora = EncodeTime(pHora, pMinuto, pSegundo, pMilissegundo);
    // The time moves away from zero on a negative day: day -1 at 06:00 is -1.25, where adding
    // would give -0.75, a time on day 0.
    return data >= 0 ? data + hora : data - hora;
}

namespace {

// The day of a value and the millisecond within it, rounded to the
// millisecond once: a time within half a millisecond of midnight is the next
// day's 00:00:00.000. Every reading of a value's day or time goes through
// here, so that the day and the time of one value never disagree.
struct TDiaEMilissegundo {
    int64_t Dias;
    int64_t Milissegundo;
};

TDiaEMilissegundo DiaEMilissegundo(TDateTime pValor) {
    constexpr auto porDia = static_cast<int64_t>(MilissegundosPorDia);
    // Truncation, not floor, gives the day, and the absolute value of the rest gives the time:
    // -1.25 is day -1 and 21600000 ms.
    TDiaEMilissegundo r{static_cast<int64_t>(std::trunc(pValor)),
                        std::llround(std::fabs(pValor - std::trunc(pValor)) * MilissegundosPorDia)};
    // Rounding can reach a full day. The next day is one more on both sides of zero: a value just
    // short of -2 in size, such as -1.9999999999, becomes day 0 at 00:00, the day after day -1.
    if (r.Milissegundo >= porDia) {
        r.Milissegundo -= porDia;
        r.Dias += 1;
    }
    return r;
}

}  // namespace

TPartesDataHora DecodeDateTime(TDateTime pValor) {
    TPartesDataHora p;
    const TDiaEMilissegundo valor = DiaEMilissegundo(pValor);
    const int64_t dias = valor.Dias;
    int64_t ms = valor.Milissegundo;
    // DataDosDias counts from 1970-01-01, so the day number is shifted back by the same constant
    // that TryEncodeDate adds.
    DataDosDias(dias - DiaUnixEpoca, p.Ano, p.Mes, p.Dia);
    // Each remainder is taken before the division that drops it. 21600000 ms leaves 0 ms, then
    // 21600 s leaves 0 s, then 360 minutes leave 0, and 6 hours remain.
    p.Milissegundo = static_cast<int>(ms % 1000);
    ms /= 1000;
    p.Segundo = static_cast<int>(ms % 60);
    ms /= 60;
    p.Minuto = static_cast<int>(ms % 60);
    p.Hora = static_cast<int>(ms / 60);
    return p;
}

TDateTime DateOf(TDateTime pValor) { return static_cast<double>(DiaEMilissegundo(pValor).Dias); }

TDateTime TimeOf(TDateTime pValor) {
    return static_cast<double>(DiaEMilissegundo(pValor).Milissegundo) / MilissegundosPorDia;
}

int DayOfWeek(TDateTime pValor) {
    // Day 0 (1899-12-30) was a Saturday.
    const int64_t dias = DiaEMilissegundo(pValor).Dias;
    // Day 0 gives 6, hence 7 for Saturday, and day 1 gives 0, hence 1 for Sunday. The remainder of
    // a negative number is negative in C++, which the next line corrects: day -7 gives -1, then 6,
    // also a Saturday.
    int64_t resto = (dias + 6) % 7;
    if (resto < 0) resto += 7;
    return static_cast<int>(resto) + 1;
}

TDateTime DeTimeT(std::time_t pSegundos) {
    std::tm local{};
    localtime_r(&pSegundos, &local);
    // tm counts years from 1900 and months from 0. A year outside 1..9999 makes EncodeDateTime
    // raise EConvertError.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, 0);
}

TDateTime DeTimePoint(std::chrono::system_clock::time_point pMomento) {
    using namespace std::chrono;
    // The cast truncates toward zero, so a moment before the epoch leaves negative milliseconds:
    // 250 ms before it gives second 0 and -250 ms, which become second -1 and 750 ms below.
    const auto segundos = time_point_cast<seconds>(pMomento);
    auto ms = duration_cast<milliseconds>(pMomento - segundos).count();
    std::time_t t = system_clock::to_time_t(segundos);
    if (ms < 0) {  // before the epoch: keep the milliseconds positive
        ms += 1000;
        t -= 1;
    }
    std::tm local{};
    localtime_r(&t, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(ms));
}

std::chrono::system_clock::time_point ParaTimePoint(TDateTime pValor) {
    const TPartesDataHora p = DecodeDateTime(pValor);
    std::tm pedido{};
    pedido.tm_year = p.Ano - 1900;
    pedido.tm_mon = p.Mes - 1;
    pedido.tm_mday = p.Dia;
    pedido.tm_hour = p.Hora;
    pedido.tm_min = p.Minuto;
    pedido.tm_sec = p.Segundo;
    // The wall time read as standard time and as daylight-saving time. The
    // system's own choice (tm_isdst = -1) for an hour that a change back
    // shows twice depends on what it converted before, so both readings are
    // made and the choice is ours: of the readings that show this wall time,
    // the earlier; in the hour that a change forward skips, where none does,
    // the later, which moves the time forward by the change.
    std::time_t mostram = -1, outro = -1;
    for (const int horarioVerao : {0, 1}) {
        // mktime rewrites the structure it is given, so each pass works on a fresh copy and pedido
        // stays as the reference for the comparison.
        std::tm local = pedido;
        local.tm_isdst = horarioVerao;
        const std::time_t t = mktime(&local);
        if (t == -1) continue;
        // mktime normalises a reading that does not fit the zone: 12:00 in winter, read as
        // daylight-saving time, comes back as 11:00 standard time and does not count as showing
        // the requested time.
        const bool mesmaHora = local.tm_year == pedido.tm_year && local.tm_mon == pedido.tm_mon &&
                               local.tm_mday == pedido.tm_mday && local.tm_hour == pedido.tm_hour &&
                               local.tm_min == pedido.tm_min && local.tm_sec == pedido.tm_sec;
        if (mesmaHora)
            mostram = mostram == -1 ? t : std::min(mostram, t);
        else
            outro = std::max(outro, t);
    }
    // A reading that shows the wall time wins over one that does not. -1 marks that no reading was
    // kept.
    std::time_t t = mostram != -1 ? mostram : outro;
    // With neither reading kept, the system's own choice for the wall time is the last resort.
    if (t == -1) {
        std::tm local = pedido;
        local.tm_isdst = -1;
        t = mktime(&local);
    }
    // tm has no field for milliseconds, so they are added after the conversion.
    return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(p.Milissegundo);
}

std::string FormatDateTime(std::string_view pFormato, TDateTime pValor) {
    const TPartesDataHora p = DecodeDateTime(pValor);
    std::string saida;
    // True from an h specifier until the next y, m, d, n, s or z. Separators and quoted text leave
    // it alone, so that in "hh:mm" the m still means minutes.
    bool ultimoFoiHora = false;
    // Decided before the main loop because the hour is normally written before the marker that
    // changes it to the 12-hour form.
    const bool usaAmPm = [&] {
        for (size_t i = 0; i + 1 < pFormato.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pFormato[i])));
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(pFormato[i + 1])));
            if ((c == 'a' && (d == 'm' || d == '/'))) return true;
        }
        return false;
    }();
    size_t i = 0;
    // Length of the run of one letter from i on, in either case. c must be lower case, since only
    // the format's characters are lowered; the same holds for s in comecaCom.
    auto repeticoes = [&](char c) {
        size_t n = 0;
        while (i + n < pFormato.size() &&
               std::tolower(static_cast<unsigned char>(pFormato[i + n])) == c)
            ++n;
        return n;
    };
    auto comecaCom = [&](std::string_view s) {
        if (i + s.size() > pFormato.size()) return false;
        for (size_t k = 0; k < s.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(pFormato[i + k])) != s[k]) return false;
        return true;
    };
    while (i < pFormato.size()) {
        const char original = pFormato[i];
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(original)));
        if (original == '\'' || original == '"') {
            const size_t fim = pFormato.find(original, i + 1);
            // A quote without its closing pair runs to the end of the format.
            const size_t ate = fim == std::string_view::npos ? pFormato.size() : fim;
            saida.append(pFormato.substr(i + 1, ate - i - 1));
            i = fim == std::string_view::npos ? pFormato.size() : fim + 1;
            continue;
        }
        // Any other "a" falls through to the default case and is copied.
        if (c == 'a' && (comecaCom("am/pm") || comecaCom("a/p"))) {
            const bool longo = comecaCom("am/pm");
            saida += p.Hora < 12 ? (longo ? "am" : "a") : (longo ? "pm" : "p");
            i += longo ? 5 : 3;
            continue;
        }
        switch (c) {
            case 'y': {
                const size_t n = repeticoes('y');
                // One or two letters give two digits, so 2005 is "05"; three or more give four.
                saida += n <= 2 ? ComZeros(p.Ano % 100, 2) : ComZeros(p.Ano, 4);
                i += n;
                ultimoFoiHora = false;
                break;
            }
            case 'm': {
                const size_t n = repeticoes('m');
                // Only m and mm can mean minutes; mmm and mmmm are month names even after an hour.
                if (ultimoFoiHora && n <= 2) {
                    saida += n == 1 ? std::to_string(p.Minuto) : ComZeros(p.Minuto, 2);
                } else if (n == 1) {
                    saida += std::to_string(p.Mes);
                } else if (n == 2) {
                    saida += ComZeros(p.Mes, 2);
                } else if (n == 3) {
                    saida += NomesMesCurtos[p.Mes - 1];
                } else {
                    saida += NomesMesLongos[p.Mes - 1];
                }
                i += n;
                ultimoFoiHora = false;
                break;
            }
            case 'd': {
                const size_t n = repeticoes('d');
                // Read from pValor, yet it agrees with p.Dia near midnight because both come from
                // the same rounding.
                const int dia = DayOfWeek(pValor) - 1;
                if (n == 1) saida += std::to_string(p.Dia);
                else if (n == 2) saida += ComZeros(p.Dia, 2);
                else if (n == 3) saida += NomesDiaCurtos[dia];
                else saida += NomesDiaLongos[dia];
                i += n;
                ultimoFoiHora = false;
                break;
            }
            case 'h': {
                const size_t n = repeticoes('h');
                int hora = p.Hora;
                if (usaAmPm) {
                    // Hours 0 and 12 are both written 12, and 13 becomes 1.
                    hora %= 12;
                    if (hora == 0) hora = 12;
                }
                saida += n == 1 ? std::to_string(hora) : ComZeros(hora, 2);
                i += n;
                ultimoFoiHora = true;
                break;
            }
            case 'n': {
                const size_t n = repeticoes('n');
                saida += n == 1 ? std::to_string(p.Minuto) : ComZeros(p.Minuto, 2);
                i += n;
                ultimoFoiHora = false;
                break;
            }
            case 's': {
                const size_t n = repeticoes('s');
                saida += n == 1 ? std::to_string(p.Segundo) : ComZeros(p.Segundo, 2);
                i += n;
                ultimoFoiHora = false;
                break;
            }
            case 'z': {
                const size_t n = repeticoes('z');
                // Fewer than three letters write the plain number: 7 ms is "7" with z or zz and
                // "007" with zzz.
                saida += n < 3 ? std::to_string(p.Milissegundo) : ComZeros(p.Milissegundo, 3);
                i += n;
                ultimoFoiHora = false;
                break;
            }
            default:
                // Copied byte by byte, which also keeps accented UTF-8 letters intact.
                // ultimoFoiHora is not cleared here.
                saida += original;
                ++i;
                break;
        }
    }
    return saida;
}

TDateTime ComposeDateTime(TDateTime pData, TDateTime pHora) {
    // Only the day of pData and the time of pHora are used, each rounded on its own; the time that
    // rounds up to midnight in pHora does not move the day.
    const double dias = DateOf(pData);
    const double hora = TimeOf(pHora);
    return dias >= 0 ? dias + hora : dias - hora;
}

int64_t DateTimeToMilliseconds(TDateTime pValor) {
    const TDiaEMilissegundo valor = DiaEMilissegundo(pValor);
    // Here the time is added on negative days too, which makes the scale linear: -1.25 is
    // -86400000 + 21600000 = -64800000, 18 hours before day 0.
    return valor.Dias * static_cast<int64_t>(MilissegundosPorDia) + valor.Milissegundo;
}

TDateTime MillisecondsToDateTime(int64_t pMilissegundos) {
    const int64_t porDia = static_cast<int64_t>(MilissegundosPorDia);
    int64_t dias = pMilissegundos / porDia;
    int64_t resto = pMilissegundos % porDia;
    // The remainder must be a time of day, never negative. -64800000 gives day 0 and a negative
    // rest, which become day -1 and 21600000, and so -1.25 again.
    if (resto < 0) {
        resto += porDia;
        dias -= 1;
    }
    const double hora = static_cast<double>(resto) / MilissegundosPorDia;
    return dias >= 0 ? static_cast<double>(dias) + hora : static_cast<double>(dias) - hora;
}

namespace {

// A cursor over a date or time text.
struct Leitor {
    // A view only: the text must outlive the cursor.
    std::string_view texto;
    size_t pos = 0;

    bool Fim() const { return pos >= texto.size(); }
    size_t PulaBrancos() {
        const size_t inicio = pos;
        while (!Fim() && texto[pos] == ' ') ++pos;
        return pos - inicio;
    }
    bool Caractere(char c) {
        // The cursor stays put on a mismatch, so a caller can test for an optional separator and
        // go on.
        if (Fim() || texto[pos] != c) return false;
        ++pos;
        return true;
    }
    // Blanks, then 1 to pMaximo digits.
    bool Numero(int& pValor, int& pDigitos, int pMaximo = 4) {
        PulaBrancos();
        pValor = 0;
        // The digit count goes back to the caller because the value alone loses it: LeData needs
        // it to spot a short year, LeHora to scale the milliseconds.
        pDigitos = 0;
        while (!Fim() && pDigitos < pMaximo && texto[pos] >= '0' && texto[pos] <= '9') {
            pValor = pValor * 10 + (texto[pos] - '0');
            ++pos;
            ++pDigitos;
        }
        // More digits than allowed do not fit.
        if (!Fim() && texto[pos] >= '0' && texto[pos] <= '9') return false;
        return pDigitos > 0;
    }
};

// Order of day, month and year in a date format: the letters d, m and y
// in the order of their first appearance ("dmy" when one is missing).
std::string OrdemDaData(std::string_view pFormato) {
    std::string ordem;
    for (const char original : pFormato) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(original)));
        // Repeated letters count once: "yyyy-mm-dd" gives "ymd".
        if ((c == 'd' || c == 'm' || c == 'y') && ordem.find(c) == std::string::npos) ordem += c;
    }
    return ordem.size() == 3 ? ordem : "dmy";
}

bool LeData(Leitor& pLeitor, const TFormatoDataHora& pFormato, TDateTime& pResultado) {
    int numeros[3];
    int digitos[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // Blanks before a separator are skipped here; those after it are skipped by Numero.
            pLeitor.PulaBrancos();
            if (!pLeitor.Caractere(pFormato.SeparadorData)) return false;
        }
        if (!pLeitor.Numero(numeros[i], digitos[i])) return false;
    }
    const std::string ordem = OrdemDaData(pFormato.FormatoData);
    int dia = 0, mes = 0, ano = 0, digitosAno = 0;
    for (int i = 0; i < 3; ++i) {
        if (ordem[i] == 'd') dia = numeros[i];
        if (ordem[i] == 'm') mes = numeros[i];
        if (ordem[i] == 'y') ano = numeros[i], digitosAno = digitos[i];
    }
    if (digitosAno <= 2) {
        // The short year is placed in the 100 years that start at base. With a current year of
        // 2024 base is 1974: 80 becomes 1980, while 30 becomes 1930, lies below base and moves to
        // 2030. A year of three or four digits is taken as written.
        const int base = DecodeDateTime(Date()).Ano - 50;
        ano += base / 100 * 100;
        if (ano < base) ano += 100;
    }
    return TryEncodeDate(ano, mes, dia, pResultado);
}

bool LeHora(Leitor& pLeitor, const TFormatoDataHora& pFormato, TDateTime& pResultado) {
    int hora = 0, minuto = 0, segundo = 0, milissegundo = 0, digitos = 0;
    if (!pLeitor.Numero(hora, digitos, 2)) return false;
    // Minutes are required; seconds and milliseconds are optional.
    if (!pLeitor.Caractere(pFormato.SeparadorHora) || !pLeitor.Numero(minuto, digitos, 2)) return false;
    if (pLeitor.Caractere(pFormato.SeparadorHora)) {
        if (!pLeitor.Numero(segundo, digitos, 2)) return false;
        if (pLeitor.Caractere('.')) {
            // The digits are a decimal fraction: ".5" reads as 5 with one digit, and the loop
            // multiplies it twice to 500. A fourth digit makes Numero fail.
            if (!pLeitor.Numero(milissegundo, digitos, 3)) return false;
            while (digitos++ < 3) milissegundo *= 10;
        }
    }
    return TryEncodeTime(hora, minuto, segundo, milissegundo, pResultado);
}

}  // namespace

namespace {

// Reads the whole text with pLe; only blanks may follow what it read.
template <typename Leitura>
bool LeTextoInteiro(std::string_view pTexto, TDateTime& pResultado, Leitura pLe) {
    Leitor leitor{pTexto};
    // Read into a local, so that pResultado keeps its value when the text is refused.
    TDateTime valor = 0;
    if (!pLe(leitor, valor)) return false;
    leitor.PulaBrancos();
    if (!leitor.Fim()) return false;
    pResultado = valor;
    return true;
}

}  // namespace

bool TryStrToDate(std::string_view pTexto, TDateTime& pResultado, const TFormatoDataHora& pFormato) {
    return LeTextoInteiro(pTexto, pResultado, [&](Leitor& l, TDateTime& v) { return LeData(l, pFormato, v); });
}

bool TryStrToTime(std::string_view pTexto, TDateTime& pResultado, const TFormatoDataHora& pFormato) {
    return LeTextoInteiro(pTexto, pResultado, [&](Leitor& l, TDateTime& v) { return LeHora(l, pFormato, v); });
}

bool TryStrToDateTime(std::string_view pTexto, TDateTime& pResultado, const TFormatoDataHora& pFormato) {
    return LeTextoInteiro(pTexto, pResultado, [&](Leitor& l, TDateTime& v) {
        TDateTime data = 0, hora = 0;
        if (!LeData(l, pFormato, data)) return false;
        // Counted before the time is tried, because LeHora would skip the blanks itself and a time
        // joined to the date would pass. A text that ends after the date or its blanks is
        // midnight.
        const size_t brancos = l.PulaBrancos();
        if (!l.Fim() && (brancos == 0 || !LeHora(l, pFormato, hora))) return false;
        v = ComposeDateTime(data, hora);
        return true;
    });
}

TDateTime StrToDateTime(std::string_view pTexto, const TFormatoDataHora& pFormato) {
    TDateTime resultado = 0;
    if (!TryStrToDateTime(pTexto, resultado, pFormato))
        throw EConvertError("'" + std::string(pTexto) + "' não é uma data e hora válida");
    return resultado;
}

}  // namespace tv
