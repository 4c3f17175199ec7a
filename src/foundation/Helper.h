#pragma once
// Operations on date-time values and texts used by the schedules and the plan
// logic. The Adiciona* operations change the value in place and keep its time
// of day. Date texts are the system's fixed "dd/mm/yyyy" (with an optional
// "hh:nn[:ss]" after a blank), never the machine's regional settings.
//
// State-free; any thread may call them. A result outside the years 1 to 9999
// raises EConvertError.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace tv {

// True only for "" (a text of blanks is not empty).
bool TextoVazio(std::string_view pTexto);

void AdicionaDias(TDateTime& pValor, int32_t N);
void AdicionaSemanas(TDateTime& pValor, int32_t N);
// 12 x N months; a 29 February becomes 28 February in a year without it.
void AdicionaAnos(TDateTime& pValor, int32_t N);
// Steps N months at a time (at least once) until the month reached has the
// value's day: 31 January + 1 gives 31 March.
void AdicionaMesesMantendoDia(TDateTime& pValor, int32_t N);

// True when the text is a "dd/mm/yyyy" date, optionally followed by a blank
// and a time.
bool DataValida(std::string_view pTexto);
uint16_t Ano(TDateTime pValor);
// 1 = Sunday ... 7 = Saturday.
int DiaDaSemana(TDateTime pValor);
// FormatDateTime with pFormato, "dd/mm/yyyy" when it is empty.
std::string FormataData(TDateTime pValor, std::string_view pFormato);

}  // namespace tv
