#pragma once
// TFuncoesDatas: completion of partly typed dates and times, and weekday
// names. TFuncoes (Funcoes.h) inherits them.
//
// The layouts are the system's fixed "dd/mm/yyyy" and "hh:nn:ss"; the parts
// taken from "now" come from the process clock (platform/Relogio.h).
//
// State-free; any thread may call any function.
#include <cstdint>
#include <string>

namespace tv {

class TFuncoesDatas {
public:
    // Completes a typed date into "dd/mm/yyyy". A text without "/" is read as
    // ddmmyyyy; blanks inside the parts are dropped. Without a day the text
    // comes back unchanged. Without a year, the year and a missing month are
    // today's. A one-digit day or month gets a leading zero; a two-digit year
    // gets "20" in front when it is below pAnoBase, else "19"; a
    // three-digit year gets the first digit of the current year. A year of
    // any other length raises Exception "Período inválido.\r\n" + pData; a
    // completed text that is no date raises Exception "Data inválida.".
    static std::string CompletaData(const std::string& pData, int32_t pAnoBase);
    // Completes a typed time into "hh:nn:ss". A text without ":" is read as
    // hhnn (fewer than 5 characters) or hhnnss. Without hours the text comes
    // back unchanged; a missing minute and a missing second are the current
    // ones; one-digit parts get a leading zero. A result that is no time
    // raises Exception "Hora inválida.".
    static std::string CompletaHora(const std::string& pHora);
    // 0 "Domingo" ... 6 "Sábado"; "Indefinido" for any other number.
    static std::string retornaDescricaoDiaSemana(int32_t pDia);
};

}  // namespace tv
