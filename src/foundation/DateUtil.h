#pragma once
// Date and time texts: reading a text in a given layout, building and
// checking "dd/mm/yyyy" and "hh:nn" texts, month names and differences.
//
// The system has no regional settings: every text here starts from the fixed
// layout "dd/mm/yyyy" with "/" and "hh:nn:ss" with ":" (TFormatoDataHora's
// defaults), and a caller changes only what it passes.
//
// Class functions only, state-free; any thread may call them. Validation
// failures raise Exception with the message shown to the user.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace tv {

class TDateUtil {
public:
    // Reads pData as a date, optionally followed by a blank and a time.
    // pSeparadorData / pSeparadorHora replace "/" and ":" unless 0;
    // pFormatoData replaces "dd/mm/yyyy" (and with it the order of day, month
    // and year) unless empty; likewise pFormatoHora. With ('-', ':',
    // "YYYY-MM-DD", "HH:NN:SS") it reads "2026-12-14 17:31:23".
    // Raises EConvertError on a text that does not fit.
    static TDateTime StrToDateFormat(std::string_view pData, char pSeparadorData, char pSeparadorHora,
                                     std::string_view pFormatoData, std::string_view pFormatoHora);

    // Completes a typed date: day from characters 1-2, month 4-5, year 7-10
    // (a part that is not a number counts as 0 and is taken from
    // vfDataPadrao; years below 100 go to 2000-2060 / 1961-1999, years
    // 100-999 get 1000 added). "dd/mm/yyyy", or "" when that is no date.
    static std::string MontaData(std::string_view vfData);  // vfDataPadrao = today
    static std::string MontaData(std::string_view vfData, TDateTime vfDataPadrao);

    // True, or raises "<Desc> não pode ficar em branco." for the empty mask
    // "  /  /    " and "<Desc> inválida.  " for any other text that is not a
    // date (Desc: the description with only its first letter in upper case).
    static bool ValidaData(std::string_view pData, std::string_view pDescData);
    // Both dates valid and, with pDataAtiva "Ini" or "Fim", in order; any
    // other pDataAtiva skips the comparison.
    static bool ValidaPeriodo(std::string_view pDataIni, std::string_view pDataFim,
                              std::string_view pDescDataIni, std::string_view pDescDataFim,
                              std::string_view pDataAtiva, bool pPermiteIgual);
    // True for a time ("hh:nn" or "hh:nn:ss") or an empty text; otherwise
    // raises "<Desc> inválida.  ".
    static bool ValidaHora(std::string_view pHora, std::string_view pDescHora);
    // ValidaPeriodo's rules on times; an empty time is not compared.
    static bool ValidaHorario(std::string_view pHoraIni, std::string_view pHoraFim,
                              std::string_view pDescHoraIni, std::string_view pDescHoraFim,
                              std::string_view pHoraAtiva, bool pPermiteIgual);

    // "Janeiro" ... "Dezembro" for 1 to 12, "" otherwise.
    static std::string RetornaNomeMes(int32_t pNumMes);
    // Whole days between two moments, whichever comes first.
    static int32_t RetornaDiferencaEmDias(TDateTime pDataIni, TDateTime pDataFim);
    // (DataHora1 - DataHora2) in minutes, rounded half to even; taken on the
    // millisecond scale, so 30 s is exactly half a minute.
    static int64_t DiferencaEmMinutos(TDateTime DataHora1, TDateTime DataHora2);
};

}  // namespace tv
