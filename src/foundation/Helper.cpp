/*
 * Shifts dates by days, weeks, months or years and wraps a few date and text queries. Each shift
 * splits off the date, computes the new one, checks that it lies in years 1 to 9999 and joins it
 * again with the original time of day. The value is assigned last, so a shift that raises leaves
 * it unchanged.
 */
#include "foundation/Helper.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Excecao.h"

namespace tv {

namespace {

// Day numbers of 0001-01-01 and 9999-12-31.
constexpr double PrimeiroDia = -693593;
constexpr double UltimoDia = 2958465;

// Year and month of a month counted from year 0 (index = year * 12 + month - 1).
void AnoMesDoIndice(int64_t pIndice, int& pAno, int& pMes) {
    // The limits are January of year 1 (12) and December 9999 (119999). Testing before the casts
    // also keeps the year within int.
    if (pIndice < 12 || pIndice >= 12 * 10000) throw EConvertError("Data fora do intervalo de 0001 a 9999");
    pAno = static_cast<int>(pIndice / 12);
    pMes = static_cast<int>(pIndice % 12) + 1;
}

TDateTime DiaDoMes(int pAno, int pMes, int pDia, TDateTime pValorOriginal) {
    return ComposeDateTime(EncodeDate(pAno, pMes, pDia), pValorOriginal);
}

void AdicionaMeses(TDateTime& pValor, int64_t pMeses) {
    const TPartesDataHora partes = DecodeDateTime(pValor);
    int ano = 0, mes = 0;
    AnoMesDoIndice(int64_t{partes.Ano} * 12 + (partes.Mes - 1) + pMeses, ano, mes);
    // A day the month lacks becomes its last: 29 February 2024 plus 12 months has index 24289 + 12
    // = 24301, February 2025, and gives day 28.
    const int dia = std::min(partes.Dia, DiasDoMes(ano, mes));
    pValor = DiaDoMes(ano, mes, dia, pValor);
}

}  // namespace

bool TextoVazio(std::string_view pTexto) { return pTexto.empty(); }

void AdicionaDias(TDateTime& pValor, int32_t N) {
    // The time is removed first, so that an afternoon on the last permitted day does not exceed
    // UltimoDia.
    const TDateTime data = DateOf(pValor) + N;
    if (data < PrimeiroDia || data > UltimoDia) throw EConvertError("Data fora do intervalo de 0001 a 9999");
    pValor = ComposeDateTime(data, pValor);
}

void AdicionaSemanas(TDateTime& pValor, int32_t N) {
    // Multiplied in 64 bits: 400,000,000 weeks are 2,800,000,000 days, which would wrap in 32 bits
    // instead of raising.
    const int64_t dias = int64_t{N} * 7;
    if (dias > INT32_MAX || dias < INT32_MIN) throw EConvertError("Data fora do intervalo de 0001 a 9999");
    AdicionaDias(pValor, static_cast<int32_t>(dias));
}

void AdicionaAnos(TDateTime& pValor, int32_t N) { AdicionaMeses(pValor, int64_t{N} * 12); }

void AdicionaMesesMantendoDia(TDateTime& pValor, int32_t N) {
    const TPartesDataHora partes = DecodeDateTime(pValor);
    int64_t indice = int64_t{partes.Ano} * 12 + (partes.Mes - 1);
    int ano = 0, mes = 0;
    // Ends: a step of a multiple of 12 months comes back to the value's own
    // month, which has the day, except 29 February, and a leap year always
    // comes back within 400 years.
    do {
        // From 31 January with N = 1, February is too short, so a second step reaches March. N = 0
        // stops after one round in the value's own month.
        indice += N;
        AnoMesDoIndice(indice, ano, mes);
    } while (DiasDoMes(ano, mes) < partes.Dia);
    pValor = DiaDoMes(ano, mes, partes.Dia, pValor);
}

bool DataValida(std::string_view pTexto) {
    TDateTime valor = 0;
    return TryStrToDateTime(pTexto, valor);
}

uint16_t Ano(TDateTime pValor) { return static_cast<uint16_t>(DecodeDateTime(pValor).Ano); }

int DiaDaSemana(TDateTime pValor) { return DayOfWeek(pValor); }

std::string FormataData(TDateTime pValor, std::string_view pFormato) {
    return FormatDateTime(pFormato.empty() ? std::string_view("dd/mm/yyyy") : pFormato, pValor);
}

}  // namespace tv
