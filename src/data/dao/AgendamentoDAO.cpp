/*
 * Reads the schedule entries of the backup plans and answers which are due on a day, which comes
 * next, and whether others lie close in time. HORARIO is text that may not hold a time, so the
 * statements select by plan, type and day while the time is parsed and compared in code.
 * HorarioUtilizavel is the shared filter that drops unusable times and reports them. The
 * RetornaProx methods that take a plan's daily or monthly entries load them through
 * RetornaAgendamentosDoPlano, let a selection function choose one, and return a copy of it.
 */
#include "data/dao/AgendamentoDAO.h"

#include "data/model/EscolhaAgendamento.h"
#include "foundation/FalhasRepetidas.h"
#include "platform/Relogio.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"

namespace tv {

namespace {

// Seconds and fractions cut off: entries are compared to the minute.
TDateTime NoMinuto(TDateTime pValor) {
    const int64_t ms = DateTimeToMilliseconds(pValor);
    // The double remainder keeps the result between 0 and 59999 for negative values too, so
    // rounding always goes backwards: -1 ms gives 59999 and becomes -60000, where a plain
    // remainder would give 0.
    return MillisecondsToDateTime(ms - ((ms % 60000) + 60000) % 60000);
}

// Hour and minute of a date-time as minutes since midnight.
int MinutoDoDia(TDateTime pValor) {
    const TPartesDataHora partes = DecodeDateTime(pValor);
    return partes.Hora * 60 + partes.Minuto;
}

// Returns nothing for an empty list, because NOT IN with empty parentheses is not valid SQL. The
// IDs 3 and 7 give "NOT IN (3,7)".
std::string ListaExclusao(const std::vector<int32_t>& pIds) {
    if (pIds.empty()) return {};
    std::string lista;
    for (int32_t id : pIds) lista += (lista.empty() ? "" : ",") + std::to_string(id);
    return "\nAND (AGENDAMENTOS.ID NOT IN (" + lista + "))";
}

// A copy of the chosen entry, owned by the caller.
std::unique_ptr<TAgendamento> Copia(const TAgendamento* pEntrada) {
    return pEntrada ? std::make_unique<TAgendamento>(*pEntrada) : nullptr;
}

// Entries with their plan, for the line that names both.
const char* const SelecaoComPlano =
    "SELECT AGENDAMENTOS.*, BACKUPS.DESCRICAO\n"
    "FROM AGENDAMENTOS\n"
    "LEFT JOIN BACKUPS ON BACKUPS.ID = AGENDAMENTOS.ID_BACKUP\n";

}  // namespace

TAgendamentoDAO::TAgendamentoDAO(TSQLConnection* pConexao)
    : TDAOEntidade(pConexao, "AGENDAMENTOS",
                   {{"ID"}, {"ID_BACKUP"}, {"TIPO"}, {"MES"}, {"DIA"}, {"HORARIO"}}, true) {}

// Opens the query itself, so the caller must have set the text and bound the parameters before.
std::unique_ptr<TAgendamento> TAgendamentoDAO::PrimeiroDe(TSQLQuery& pQry) {
    pQry.Open();
    return pQry.IsEmpty() ? nullptr : PreencheObjeto(pQry);
}

std::unique_ptr<TListaObjetos<TAgendamento>> TAgendamentoDAO::RetornaAgendaDia(TDateTime pDia) {
    // The cast gives the parameter a type, which EXTRACT cannot infer from a bare parameter.
    const std::string momento = "CAST(:PDATA AS TIMESTAMP)";
    const std::string dataDoMomento = "CAST(" + momento + " AS DATE)";
    // Goes back to the first of the month, adds a month and takes off a day. For 15 February 2023
    // that is 1 February, 1 March, then 28 February, giving 28.
    const std::string ultimoDiaDoMes = "EXTRACT(DAY FROM DATEADD(-1 DAY TO DATEADD(1 MONTH TO " + dataDoMomento +
                                       " - EXTRACT(DAY FROM " + dataDoMomento + ") + 1)))";
    const std::string selecao =
        "SELECT AGENDAMENTOS.ID, AGENDAMENTOS.HORARIO, BACKUPS.ATIVO, BACKUPS.ID AS PLANO, BACKUPS.DESCRICAO\n"
        "FROM BACKUPS\n"
        "JOIN AGENDAMENTOS ON AGENDAMENTOS.ID_BACKUP = BACKUPS.ID\n";
    // The time of day is compared here, not in SQL: one entry whose HORARIO
    // is not a time would make a cast in the statement fail for every plan.
    TSQLQuery qry(vConexao);
    // Type 0 entries match on the weekday, where 0 is Sunday. Type 1 entries store month and day
    // counted from 0, hence the -1. On the last day of a month, entries for later days match as
    // well: on 28 February 2023, DIA 27 matches directly and DIA 28 to 30 match through the second
    // branch, so an entry for the 31st still runs in a shorter month.
    qry.SetSQL(selecao + "WHERE AGENDAMENTOS.TIPO = 0\n" +
               "AND AGENDAMENTOS.DIA = EXTRACT(WEEKDAY FROM " + momento + ")\n" +
               "UNION\n" + selecao + "WHERE AGENDAMENTOS.TIPO = 1\n" +
               "AND AGENDAMENTOS.MES = EXTRACT(MONTH FROM " + momento + ")-1\n" +
               "AND ((AGENDAMENTOS.DIA = EXTRACT(DAY FROM " + momento + ")-1) OR\n" +
               "((AGENDAMENTOS.DIA > EXTRACT(DAY FROM " + momento + ")-1) AND\n" +
               "(EXTRACT(DAY FROM " + momento + ") =\n" + ultimoDiaDoMes + "\n)))\n" +
               "ORDER BY 2");
    const TDateTime noMinuto = NoMinuto(pDia);
    qry.ParamByName("PDATA").AsDateTime(noMinuto);
    qry.Open();
    // Created with the first accepted entry, so the caller receives null, not an empty list, when
    // nothing is left for the day.
    std::unique_ptr<TListaObjetos<TAgendamento>> lista;
    for (; !qry.Eof(); qry.Next()) {
        const int32_t id = qry.FieldByName("ID").AsInteger();
        TDateTime hora = 0;
        if (!HorarioUtilizavel(id, qry.FieldByName("HORARIO").AsString(), qry.FieldByName("PLANO").AsInteger(),
                               qry.FieldByName("DESCRICAO").AsString(), hora))
            continue;
        // Drops entries whose minute has passed but keeps the current one: at 14:30:45 an entry
        // for 14:30 compares 870 with 870 and stays.
        if (MinutoDoDia(hora) < MinutoDoDia(noMinuto)) continue;
        // The union carries only a few columns, so the full entry is read again by ID; it may have
        // been deleted in between, which the null check covers.
        std::unique_ptr<TAgendamento> agendamento = Retorna(" ID = " + std::to_string(id));
        if (!agendamento) continue;
        // Whether the plan is active comes from BACKUPS, not from the entry's own row. Entries of
        // inactive plans are returned too, so the caller must look at Ativo.
        agendamento->Ativo = qry.FieldByName("ATIVO").AsInteger() == 1;
        if (!lista) lista = std::make_unique<TListaObjetos<TAgendamento>>();
        lista->push_back(std::move(agendamento));
    }
    return lista;
}

// Gives the time in pHora and returns true only for a readable one. A blank text returns false
// without being reported as a failure, while an unreadable one is reported and skipped. pHora has
// no meaning after false.
bool TAgendamentoDAO::HorarioUtilizavel(int32_t pID, const std::string& pHorario, int32_t pPlano,
                                        const std::string& pDescricaoPlano, TDateTime& pHora) {
    pHora = 0;
    // Contains the entry's ID, so two bad entries of one plan are told apart. Cessou and Ocorreu
    // must get the same text, or the end of a failure would not be matched to its start.
    const std::string causa = "horário do agendamento " + std::to_string(pID);
    const bool branco = AparaBrancos(pHorario).empty();
    // A blank text also ends an earlier failure: clearing a bad time counts as correcting it,
    // although the entry remains unusable.
    if (branco || TAgendamento::LeHorario(pHorario, pHora)) {
        FalhasRepetidas().Cessou(this, pPlano, causa,
                                 "Horário do agendamento " + std::to_string(pID) + " do plano " +
                                     std::to_string(pPlano) + " (" + pDescricaoPlano + ") não está mais inválido.");
        return !branco;
    }
    FalhasRepetidas().Ocorreu(this, TTipoLog::Erro, pPlano, causa,
                              "Horário inválido \"" + pHorario + "\" no agendamento " + std::to_string(pID) +
                                  " do plano " + std::to_string(pPlano) + " (" + pDescricaoPlano +
                                  "): agendamento ignorado.");
    return false;
}

// Needs a row selected through SelecaoComPlano, since DESCRICAO comes from the joined plan. The
// left join there keeps entries whose plan row is absent.
bool TAgendamentoDAO::HorarioDaLinha(TSQLQuery& pQry, TDateTime& pHora) {
    return HorarioUtilizavel(pQry.FieldByName("ID").AsInteger(), pQry.FieldByName("HORARIO").AsString(),
                             pQry.FieldByName("ID_BACKUP").AsInteger(), pQry.FieldByName("DESCRICAO").AsString(),
                             pHora);
}

// Gives one item per active plan that has daily or monthly entries, and tells whether at least one
// of them has a readable time. A plan without such entries does not appear at all, because of the
// inner join.
std::vector<TAgendamentoDAO::THorariosDoPlano> TAgendamentoDAO::RetornaHorariosDosPlanosAtivos() {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT BACKUPS.ID, BACKUPS.DESCRICAO, AGENDAMENTOS.HORARIO\n"
               "FROM BACKUPS\n"
               "JOIN AGENDAMENTOS ON AGENDAMENTOS.ID_BACKUP = BACKUPS.ID\n"
               "WHERE BACKUPS.ATIVO = 1\n"
               "AND AGENDAMENTOS.TIPO IN (0, 1)\n"
               "ORDER BY BACKUPS.ID");
    qry.Open();
    std::vector<THorariosDoPlano> planos;
    for (; !qry.Eof(); qry.Next()) {
        const int32_t id = qry.FieldByName("ID").AsInteger();
        // Comparing with the last item is enough because the rows come ordered by plan; without
        // that order a plan could appear twice.
        if (planos.empty() || planos.back().Plano != id)
            planos.push_back({id, qry.FieldByName("DESCRICAO").AsString(), false});
        const std::string horario = qry.FieldByName("HORARIO").AsString();
        TDateTime hora = 0;
        // Only ever sets the flag, so one bad time cannot undo a good one. The text is parsed
        // directly rather than through HorarioUtilizavel, so nothing is reported from here.
        if (!AparaBrancos(horario).empty() && TAgendamento::LeHorario(horario, hora)) planos.back().TemHorario = true;
    }
    return planos;
}

// Returns the plan's entries of one type in ID order, leaving out those without a usable time. The
// result is an empty list when there are none, so the selection functions can be called on it
// without a null check.
TListaObjetos<TAgendamento> TAgendamentoDAO::RetornaAgendamentosDoPlano(int32_t pIDBackup,
                                                                        TTipoAgendamentoBkp pTipo) {
    TSQLQuery qry(vConexao);
    qry.SetSQL(std::string(SelecaoComPlano) +
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = :TIPO\n"
               "ORDER BY AGENDAMENTOS.ID");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.ParamByName("TIPO").AsInteger(static_cast<int32_t>(pTipo));
    qry.Open();
    TListaObjetos<TAgendamento> entradas;
    for (; !qry.Eof(); qry.Next()) {
        TDateTime hora = 0;
        if (!HorarioDaLinha(qry, hora)) continue;
        entradas.push_back(PreencheObjeto(qry));
    }
    return entradas;
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoDiario(int32_t pIDBackup) {
    return RetornaProxAgendamentoDiario(pIDBackup, Now());
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoDiario(int32_t pIDBackup, TDateTime pAgora) {
    // The list is a temporary that dies at the end of this statement, and the chosen entry with
    // it, so a copy has to be handed out. The same holds for the three methods below that use
    // Copia.
    return Copia(ProximaDiaria(RetornaAgendamentosDoPlano(pIDBackup, TTipoAgendamentoBkp::taDiario), pAgora));
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoMensal(int32_t pIDBackup) {
    return RetornaProxAgendamentoMensal(pIDBackup, Now());
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoMensal(int32_t pIDBackup, TDateTime pAgora) {
    return Copia(ProximaMensalNoAno(RetornaAgendamentosDoPlano(pIDBackup, TTipoAgendamentoBkp::taMensal), pAgora));
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoDiarioFeriado(int32_t pIDBackup, int32_t pDia) {
    return Copia(DiariaAposFeriado(RetornaAgendamentosDoPlano(pIDBackup, TTipoAgendamentoBkp::taDiario), pDia));
}

std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamentoMensalFeriado(int32_t pIDBackup, int32_t pMes,
                                                                                    int32_t pDia) {
    return Copia(
        MensalAposFeriado(RetornaAgendamentosDoPlano(pIDBackup, TTipoAgendamentoBkp::taMensal), pMes, pDia));
}

// Finds the first monthly entry on a day after pData, within the same calendar year. For 15 March
// it binds MES 2 and DIA 14, so an entry on 15 March itself does not qualify. The search does not
// wrap to January: from 31 December the result is null.
std::unique_ptr<TAgendamento> TAgendamentoDAO::RetornaProxAgendamento(int32_t pIDBackup, TDateTime pData) {
    const TPartesDataHora data = DecodeDateTime(pData);
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT FIRST 1 AGENDAMENTOS.*\n"
               "FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "AND AGENDAMENTOS.TIPO = 1\n"
               "AND (AGENDAMENTOS.MES > :MES OR (AGENDAMENTOS.MES = :MES AND AGENDAMENTOS.DIA > :DIA))\n"
               "ORDER BY AGENDAMENTOS.MES, AGENDAMENTOS.DIA, AGENDAMENTOS.HORARIO");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.ParamByName("MES").AsInteger(data.Mes - 1);
    qry.ParamByName("DIA").AsInteger(data.Dia - 1);
    return PrimeiroDe(qry);
}

// Takes the type from the plan's entry with the lowest ID, or -1 when it has none; 0 cannot serve
// as the empty answer because it is the type of the weekday entries.
int32_t TAgendamentoDAO::VerificaTipoAgendamento(int32_t pIDBackup) {
    TSQLQuery qry(vConexao);
    qry.SetSQL("SELECT AGENDAMENTOS.TIPO FROM AGENDAMENTOS\n"
               "WHERE AGENDAMENTOS.ID_BACKUP = :ID_BACKUP\n"
               "ORDER BY AGENDAMENTOS.ID");
    qry.ParamByName("ID_BACKUP").AsInteger(pIDBackup);
    qry.Open();
    return qry.IsEmpty() ? -1 : qry.FieldByName("TIPO").AsInteger();
}

// Tells whether an entry that meets pCondicao lies within pMinutos before or after pHora, both
// ends included. pCondicao is appended to a WHERE clause, so it must be empty or start with AND.
// Entries of all plans count, active or not, except the IDs in pListaExclusao.
bool TAgendamentoDAO::ExisteAgendados(const std::string& pCondicao, TDateTime pHora, int pMinutos, int32_t pDia,
                                      int32_t pMes, const std::vector<int32_t>& pListaExclusao) {
    // The distance in time is taken here: HORARIO is another program's text.
    TSQLQuery qry(vConexao);
    qry.SetSQL(std::string(SelecaoComPlano) + "WHERE 1 = 1" + pCondicao + ListaExclusao(pListaExclusao));
    // The condition decides which parameters exist, so each is bound only when the text names it;
    // ExisteBackupsAgendadosHora uses neither.
    if (qry.FindParam("PDIA")) qry.ParamByName("PDIA").AsInteger(pDia);
    if (qry.FindParam("PMES")) qry.ParamByName("PMES").AsInteger(pMes);
    qry.Open();
    // Only the time of day is kept, so the date in pHora plays no part in the distance.
    const int64_t referencia = DateTimeToMilliseconds(TimeOf(pHora));
    for (; !qry.Eof(); qry.Next()) {
        TDateTime hora = 0;
        if (!HorarioDaLinha(qry, hora)) continue;
        // Whole minutes between the two times, as the database counts them.
        const int64_t minutos = (DateTimeToMilliseconds(hora) - referencia) / 60000;
        // The division drops part minutes towards zero. With a window of 60 and a reference of
        // 22:00, an entry at 23:00 gives 60 and counts, while 23:01 gives 61 and does not.
        if (minutos >= -pMinutos && minutos <= pMinutos) return true;
    }
    return false;
}

// Looks one hour either way among the weekday entries. pDia is compared with the stored value, so
// it uses the numbering where 0 is Sunday.
bool TAgendamentoDAO::ExisteBackupsAgendadosDia(int32_t pDia, TDateTime pHora,
                                                const std::vector<int32_t>& pListaExclusao) {
    return ExisteAgendados("\nAND AGENDAMENTOS.TIPO = 0 AND AGENDAMENTOS.DIA = :PDIA", pHora, 60, pDia, 0,
                           pListaExclusao);
}

bool TAgendamentoDAO::ExisteBackupsAgendadosMes(int32_t pDia, int32_t pMes, TDateTime pHora,
                                                const std::vector<int32_t>& pListaExclusao) {
    // pDia and pMes are compared as stored, both counted from 0: 15 March is passed as day 14 and
    // month 2.
    return ExisteAgendados("\nAND AGENDAMENTOS.TIPO = 1 AND AGENDAMENTOS.DIA = :PDIA AND AGENDAMENTOS.MES = :PMES",
                           pHora, 60, pDia, pMes, pListaExclusao);
}

// Without a condition, entries of each type and day are compared by time of day alone, within 600
// minutes (ten hours) either way. The two zeros are placeholders that are never bound.
bool TAgendamentoDAO::ExisteBackupsAgendadosHora(TDateTime pHora, const std::vector<int32_t>& pListaExclusao) {
    return ExisteAgendados("", pHora, 600, 0, 0, pListaExclusao);
}

}  // namespace tv
