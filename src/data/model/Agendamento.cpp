/*
 * Computes the next run of a schedule entry from its stored fields and a moment passed in.
 * DataAPartirDe picks the manual date or the daily or monthly rule, and both rules read Horario
 * through LeHorario. A result of 0 means there is no run to give, so callers must not take it for
 * a date.
 */
#include "data/model/Agendamento.h"

#include <algorithm>
#include <cmath>

#include "platform/Relogio.h"

namespace tv {

namespace {

// 0 = Sunday .. 6 = Saturday.
int DiaSemana(TDateTime pData) { return DayOfWeek(pData) - 1; }

// Whole milliseconds keep rounding in the fractional day value from deciding a comparison.
int64_t Ms(TDateTime pValor) { return DateTimeToMilliseconds(pValor); }

}  // namespace

// Until SetData stores something, a manual entry answers with the date of its construction.
TAgendamento::TAgendamento() : vData(Date()) {}

bool TAgendamento::LeHorario(const std::string& pHorario, TDateTime& pHora) {
    pHora = 0;
    if (pHorario.find_first_not_of(' ') == std::string::npos) return true;
    return TryStrToTime(pHorario, pHora);
}

const TTabelaPropriedades& TAgendamento::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TAgendamento>({
        Campo("Horario", &TAgendamento::Horario),
        Campo("Mes", &TAgendamento::Mes),
        Campo("ID", &TAgendamento::ID),
        Campo("ID_Backup", &TAgendamento::ID_Backup),
        Campo("Dia", &TAgendamento::Dia),
        Campo("Tipo", &TAgendamento::Tipo),
        Campo("Ativo", &TAgendamento::Ativo),
    });
    return tabela;
}

TDateTime TAgendamento::Data() const { return DataAPartirDe(Now()); }

TDateTime TAgendamento::DataAPartirDe(TDateTime pAgora) const {
    if (DataManual) return vData;
    switch (Tipo) {
        case TTipoAgendamentoBkp::taDiario: return ProximaDiaria(pAgora);
        case TTipoAgendamentoBkp::taMensal: return ProximaMensal(pAgora);
        default: return 0;
    }
}

TDateTime TAgendamento::ProximaDiaria(TDateTime pAgora) const {
    if (Dia < 0 || Dia > 6) return 0;
    TDateTime hora = 0;
    const bool horaValida = LeHorario(Horario, hora);

    TDateTime dia = DateOf(pAgora);
    const TPartesDataHora agora = DecodeDateTime(pAgora);
    // Seconds are dropped: at 14:30:45 this is 870 minutes, or 52200000 ms, equal to an Horario of
    // 14:30 and so not yet missed.
    const int64_t agoraNoMinuto = (agora.Hora * 60LL + agora.Minuto) * 60000;
    const bool perdidaHoje = DiaSemana(dia) == Dia && agoraNoMinuto > Ms(hora);
    // On a Wednesday (3) with Dia 1, dia moves to the next Wednesday and the step below takes it
    // back 2 days, to the coming Monday.
    if (perdidaHoje || DiaSemana(dia) > Dia) dia += 7;
    // The day with weekday Dia in the Sunday-to-Saturday week of dia.
    dia += Dia - DiaSemana(dia);

    if (!horaValida) return 0;
    return ComposeDateTime(dia, hora);
}

TDateTime TAgendamento::ProximaMensal(TDateTime pAgora) const {
    if (Mes < 0 || Mes > 11 || Dia < 0 || Dia > 31) return 0;
    TDateTime hora = 0;
    if (!LeHorario(Horario, hora)) return 0;
    const int mes = Mes + 1;
    // Worked out per year because the month length can change: Mes 1 with Dia 28 gives 28 February
    // in 2023 and 29 February in 2024.
    const auto noAno = [&](int pAno) {
        const int dias = DiasDoMes(pAno, mes);
        const int dia = Dia == 31 ? dias : std::min(Dia + 1, dias);
        return ComposeDateTime(EncodeDate(pAno, mes, dia), hora);
    };
    const int ano = DecodeDateTime(pAgora).Ano;
    const TDateTime esteAno = noAno(ano);
    return Ms(pAgora) > Ms(esteAno) ? noAno(ano + 1) : esteAno;
}

}  // namespace tv
