#pragma once
// TAgendamentoDAO (table AGENDAMENTOS): the schedule entries of the plans
// and the queries the scheduler and the plan logic ask of them.
//
// Every query that compares with the current moment takes it as a
// parameter: the process clock (Relogio.h) unless the caller gives one, so a
// test clock reaches them and the database server's own clock is never
// consulted. HORARIO is another program's text: no statement casts it. The
// rows are read and their times compared here (EscolhaAgendamento.h), so an
// entry whose HORARIO is blank is passed over (never due) and one whose
// HORARIO is not a time of day is passed over with an Erro line naming it
// and its plan ("Horário inválido ... agendamento ignorado."), in every
// query alike; the other entries still count. That line comes once a spell
// (FalhasRepetidas.h): when a query first meets the entry so, then at most
// once an hour whichever query reads it, and when a query reads it blank or
// a time again, "Horário do agendamento <id> do plano <id> (<plan>) não
// está mais inválido." at Info.
//
// The extra operations catch nothing: a database error reaches the caller
// as raised. Thread rules: see GenericDAO.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/dao/ColunasDAO.h"
#include "data/model/Agendamento.h"
#include "platform/DateTime.h"

namespace tv {

class TAgendamentoDAO : public TDAOEntidade<TAgendamento> {
public:
    explicit TAgendamentoDAO(TSQLConnection* pConexao);

    // Entries due on pDia's day from its hour and minute on (seconds are
    // ignored): daily entries of its weekday, monthly entries of its month
    // and day, and on the month's last day the monthly entries for the days
    // it lacks (day 31, or 29-31 of a short month); of every plan, active or
    // not (Ativo carries BACKUPS.ATIVO); ordered by HORARIO. Null when none.
    std::unique_ptr<TListaObjetos<TAgendamento>> RetornaAgendaDia(TDateTime pDia);

    // Whether a plan can run by its schedule: each active plan that has
    // daily or monthly entries, with whether one of them has a usable time
    // (HORARIO a time of day, not blank), in plan ID order. The entries'
    // own lines are left to the queries that use them.
    struct THorariosDoPlano {
        int32_t Plano = 0;
        std::string Descricao;
        bool TemHorario = false;
    };
    std::vector<THorariosDoPlano> RetornaHorariosDosPlanosAtivos();

    // The plan's entries of one kind whose HORARIO is a time of day, in ID
    // order (a blank or unreadable one left out as above): what the
    // next-entry look-ups below choose from, read once by a caller that asks
    // several of them.
    TListaObjetos<TAgendamento> RetornaAgendamentosDoPlano(int32_t pIDBackup, TTipoAgendamentoBkp pTipo);

    // The plan's next daily entry from now: today's weekday at or after the
    // current minute, then a later weekday, then an earlier one (next week),
    // each by weekday and time. Null when the plan has none, or has daily
    // entries only on today's weekday at an earlier time.
    std::unique_ptr<TAgendamento> RetornaProxAgendamentoDiario(int32_t pIDBackup);
    std::unique_ptr<TAgendamento> RetornaProxAgendamentoDiario(int32_t pIDBackup, TDateTime pAgora);
    // The plan's monthly entry whose date (TAgendamento::DataAPartirDe) comes
    // first of those still ahead this year; of equal dates the first in
    // month, day, time order. An entry for a day the month lacks or for its
    // last day counts on the month's last day, and one whose time has passed,
    // to the second, lies behind. Null when all lie earlier in the year.
    std::unique_ptr<TAgendamento> RetornaProxAgendamentoMensal(int32_t pIDBackup);
    std::unique_ptr<TAgendamento> RetornaProxAgendamentoMensal(int32_t pIDBackup, TDateTime pAgora);

    // After a holiday on weekday pDia: the plan's first daily entry on a
    // later weekday; else its entry on its smallest weekday other than pDia
    // (pDia itself when it has no other). Only the plan's own daily entries
    // count. When nothing is found, asked once more for pDia + 1.
    std::unique_ptr<TAgendamento> RetornaProxAgendamentoDiarioFeriado(int32_t pIDBackup, int32_t pDia);
    // After a holiday on (pMes, pDia): the plan's first monthly entry later
    // in the year; else its entry on the smallest day other than pDia and the
    // smallest month other than pMes (each pDia / pMes when there is no
    // other). Only the plan's own monthly entries count.
    std::unique_ptr<TAgendamento> RetornaProxAgendamentoMensalFeriado(int32_t pIDBackup, int32_t pMes, int32_t pDia);

    // The plan's first monthly entry after pData's month and day (entries
    // repeat every year, so the year plays no part); null when none.
    std::unique_ptr<TAgendamento> RetornaProxAgendamento(int32_t pIDBackup, TDateTime pData);
    // TIPO of the plan's first entry (by ID); -1 when it has none.
    int32_t VerificaTipoAgendamento(int32_t pIDBackup);
    // Whether an entry other than those of pListaExclusao is scheduled near
    // pHora (a time of day): daily entries of weekday pDia within an hour;
    // monthly entries of (pMes, pDia) within an hour; any entry within ten
    // hours.
    bool ExisteBackupsAgendadosDia(int32_t pDia, TDateTime pHora, const std::vector<int32_t>& pListaExclusao);
    bool ExisteBackupsAgendadosMes(int32_t pDia, int32_t pMes, TDateTime pHora,
                                   const std::vector<int32_t>& pListaExclusao);
    bool ExisteBackupsAgendadosHora(TDateTime pHora, const std::vector<int32_t>& pListaExclusao);

private:
    std::unique_ptr<TAgendamento> PrimeiroDe(TSQLQuery& pQry);
    // pHora from pHorario; false for a blank one and, after the Erro line
    // naming the entry and its plan, for one that is not a time of day.
    bool HorarioUtilizavel(int32_t pID, const std::string& pHorario, int32_t pPlano,
                           const std::string& pDescricaoPlano, TDateTime& pHora);
    // The same for a row of SelecaoComPlano.
    bool HorarioDaLinha(TSQLQuery& pQry, TDateTime& pHora);
    bool ExisteAgendados(const std::string& pCondicao, TDateTime pHora, int pMinutos, int32_t pDia, int32_t pMes,
                         const std::vector<int32_t>& pListaExclusao);
};

}  // namespace tv
