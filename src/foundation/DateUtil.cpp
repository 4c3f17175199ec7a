/*
 * Reads, completes and checks date and time texts, and measures distances between moments. The
 * period and time-range checks first validate each text on its own, then parse it again and pass
 * the two numbers to one shared comparison. Failed checks leave by exception, so their bool result
 * is never false. Differences are computed on whole milliseconds, which keeps the fractions of
 * TDateTime out of the rounding.
 */
#include "foundation/DateUtil.h"

#include <cstdlib>

#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "platform/Texto.h"

namespace tv {

namespace {

constexpr int64_t MilissegundosPorMinuto = 60000;
// Two blanks, slash, two blanks, slash, four blanks: ValidaData compares the text with it exactly.
constexpr char MascaraDataVazia[] = "  /  /    ";

// The number written in pTexto[pInicio, pInicio + pTamanho) (1-based, as
// characters), blanks around it ignored; 0 when it is not a number.
int NumeroNaPosicao(const std::u16string& pTexto, size_t pInicio, size_t pTamanho) {
    // The start is tested first because substr throws when it lies past the end; a part that is
    // merely short is returned as far as it goes.
    std::u16string parte = pInicio - 1 < pTexto.size() ? pTexto.substr(pInicio - 1, pTamanho) : u"";
    while (!parte.empty() && parte.front() == u' ') parte.erase(parte.begin());
    while (!parte.empty() && parte.back() == u' ') parte.pop_back();
    if (parte.empty()) return 0;
    int valor = 0;
    for (const char16_t c : parte) {
        // One foreign character voids the whole part: "5/" gives 0, not 5, and so does a sign.
        if (c < u'0' || c > u'9') return 0;
        valor = valor * 10 + (c - u'0');
    }
    return valor;
}

std::string Descricao(std::string_view pDescricao) { return PrimeiraMaiuscula(pDescricao); }

// The comparison shared by ValidaPeriodo and ValidaHorario.
void ComparaIntervalo(double pInicio, double pFim, std::string_view pDescInicio, std::string_view pDescFim,
                      std::string_view pAtiva, bool pPermiteIgual) {
    // pAtiva chooses which end the message is about; the condition is the same for both. Equal
    // ends fail only when pPermiteIgual is false.
    if (pAtiva == "Ini") {
        if (pPermiteIgual && pInicio > pFim)
            throw Exception(std::string(pDescInicio) + " não pode ser maior que " + Minusculas(pDescFim) + ".");
        if (!pPermiteIgual && pInicio >= pFim)
            throw Exception(std::string(pDescInicio) + " deve ser menor que " + Minusculas(pDescFim) + ".");
    } else if (pAtiva == "Fim") {
        if (pPermiteIgual && pInicio > pFim)
            throw Exception(std::string(pDescFim) + " não pode ser menor que " + Minusculas(pDescInicio) + ".");
        if (!pPermiteIgual && pInicio >= pFim)
            throw Exception(std::string(pDescFim) + " deve ser maior que " + Minusculas(pDescInicio) + ".");
    }
}

}  // namespace

TDateTime TDateUtil::StrToDateFormat(std::string_view pData, char pSeparadorData, char pSeparadorHora,
                                     std::string_view pFormatoData, std::string_view pFormatoHora) {
    // Starts from the default layout, and the lines below replace only what the caller supplied.
    TFormatoDataHora formato;
    if (pSeparadorData != 0) formato.SeparadorData = pSeparadorData;
    if (pSeparadorHora != 0) formato.SeparadorHora = pSeparadorHora;
    if (!pFormatoData.empty()) formato.FormatoData = pFormatoData;
    if (!pFormatoHora.empty()) formato.FormatoHora = pFormatoHora;
    return StrToDateTime(pData, formato);
}

std::string TDateUtil::MontaData(std::string_view vfData) { return MontaData(vfData, Date()); }

std::string TDateUtil::MontaData(std::string_view vfData, TDateTime vfDataPadrao) {
    const std::u16string texto = Utf8ParaUtf16(vfData);
    const TPartesDataHora padrao = DecodeDateTime(vfDataPadrao);
    // The positions are fixed, so a one-digit day needs a zero or a blank in front. With
    // 14/12/2026 as the default, "05" gives "05/12/2026" and "  /03" gives "14/03/2026".
    int dia = NumeroNaPosicao(texto, 1, 2);
    int mes = NumeroNaPosicao(texto, 4, 2);
    int ano = NumeroNaPosicao(texto, 7, 4);
    if (dia == 0) dia = padrao.Dia;
    if (mes == 0) mes = padrao.Mes;
    if (ano == 0) ano = padrao.Ano;
    // For example 26 becomes 2026, 60 becomes 2060, 61 becomes 1961 and 125 becomes 1125.
    if (ano < 100)
        ano += ano <= 60 ? 2000 : 1900;
    else if (ano < 1000)
        ano += 1000;
    TDateTime data = 0;
    // The parts are checked together only here, so a day such as 31/02 yields the empty text.
    if (!TryEncodeDate(ano, mes, dia, data)) return "";
    return FormatDateTime("dd/mm/yyyy", data);
}

bool TDateUtil::ValidaData(std::string_view pData, std::string_view pDescData) {
    TDateTime data = 0;
    if (TryStrToDate(pData, data)) return true;
    // Reached only after parsing has failed; the mask gets its own message because it means that
    // nothing was typed.
    if (pData == MascaraDataVazia) throw Exception(Descricao(pDescData) + " não pode ficar em branco.");
    throw Exception(Descricao(pDescData) + " inválida.  ");
}

bool TDateUtil::ValidaPeriodo(std::string_view pDataIni, std::string_view pDataFim, std::string_view pDescDataIni,
                              std::string_view pDescDataFim, std::string_view pDataAtiva, bool pPermiteIgual) {
    // The start is checked first, so its message is the one raised when both dates are wrong.
    ValidaData(pDataIni, pDescDataIni);
    ValidaData(pDataFim, pDescDataFim);
    TDateTime inicio = 0, fim = 0;
    // The results can be ignored because ValidaData has just parsed the same texts successfully.
    TryStrToDate(pDataIni, inicio);
    TryStrToDate(pDataFim, fim);
    ComparaIntervalo(inicio, fim, pDescDataIni, pDescDataFim, pDataAtiva, pPermiteIgual);
    return true;
}

bool TDateUtil::ValidaHora(std::string_view pHora, std::string_view pDescHora) {
    TDateTime hora = 0;
    if (pHora.empty() || TryStrToTime(pHora, hora)) return true;
    throw Exception(Descricao(pDescHora) + " inválida.  ");
}

bool TDateUtil::ValidaHorario(std::string_view pHoraIni, std::string_view pHoraFim, std::string_view pDescHoraIni,
                              std::string_view pDescHoraFim, std::string_view pHoraAtiva, bool pPermiteIgual) {
    ValidaHora(pHoraIni, pDescHoraIni);
    ValidaHora(pHoraFim, pDescHoraFim);
    // ValidaHora accepts an empty text, so this exit is needed before parsing; otherwise an empty
    // end would be compared as time 0.
    if (pHoraIni.empty() || pHoraFim.empty()) return true;
    TDateTime inicio = 0, fim = 0;
    TryStrToTime(pHoraIni, inicio);
    // Both times are taken within one day: 22:00 to 06:00 compares 79,200,000 with 21,600,000 and
    // is refused when pHoraAtiva is "Ini" or "Fim".
    TryStrToTime(pHoraFim, fim);
    // Compared to the millisecond, so that equal texts are equal times.
    ComparaIntervalo(static_cast<double>(DateTimeToMilliseconds(inicio)),
                     static_cast<double>(DateTimeToMilliseconds(fim)), pDescHoraIni, pDescHoraFim, pHoraAtiva,
                     pPermiteIgual);
    return true;
}

std::string TDateUtil::RetornaNomeMes(int32_t pNumMes) {
    static const char* const Nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    return pNumMes >= 1 && pNumMes <= 12 ? Nomes[pNumMes - 1] : "";
}

int32_t TDateUtil::RetornaDiferencaEmDias(TDateTime pDataIni, TDateTime pDataFim) {
    const int64_t diferenca = std::llabs(DateTimeToMilliseconds(pDataFim) - DateTimeToMilliseconds(pDataIni));
    // Counts full 24-hour spans, not changes of date: 36 hours give 1, and 23:00 to 01:00 of the
    // next day gives 0.
    return static_cast<int32_t>(diferenca / static_cast<int64_t>(MilissegundosPorDia));
}

int64_t TDateUtil::DiferencaEmMinutos(TDateTime DataHora1, TDateTime DataHora2) {
    const int64_t diferenca = DateTimeToMilliseconds(DataHora1) - DateTimeToMilliseconds(DataHora2);
    int64_t minutos = diferenca / MilissegundosPorMinuto;
    const int64_t resto = diferenca % MilissegundosPorMinuto;  // same sign as diferenca
    const int64_t dobro = 2 * std::llabs(resto);
    // The sign comes from the difference because minutos may be 0: -45 s truncates to 0 and must
    // become -1.
    const int sinal = diferenca < 0 ? -1 : 1;
    // Doubling the rest compares it with half a minute in whole numbers. An exact half moves only
    // an odd count: 90 s goes from 1 to 2, 150 s stays at 2, and -90 s goes to -2.
    if (dobro > MilissegundosPorMinuto || (dobro == MilissegundosPorMinuto && minutos % 2 != 0)) minutos += sinal;
    return minutos;
}

}  // namespace tv
