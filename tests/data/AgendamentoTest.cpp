// Schedule entries in the service database: the day's entries and a plan's
// next ones (an unreadable entry never stops the others), holidays by day
// and the national ones, and the plans' destinations and source, with "now"
// given by a fixed clock.
#include "data/model/Agendamento.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "data/bo/FeriadoBO.h"
#include "data/dao/AgendamentoDAO.h"
#include "data/dao/FeriadoDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/FeriadoNacional.h"
#include "platform/SqlConsulta.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/DadosServico.h"
#include "support/Momento.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using teste::BancoServico;
using teste::GuardaRelogio;
using teste::Momento;
using TA = TTipoAgendamentoBkp;

// A service database with plans and schedule entries of the tests' own.
class AgendamentoTest : public ::testing::Test {
protected:
    // Leaves the holiday table empty, so the exact list of names checked by the holiday test holds
    // only what that test puts there.
    AgendamentoTest() { banco.Executa("DELETE FROM FERIADOS"); }

    // Plans are named in order of creation, "Plano 1", "Plano 2" and so on. Some tests expect
    // these names in log lines or descriptions, so adding or reordering plans in them changes the
    // expected text.
    int32_t Plano(bool pAtivo, const std::string& pOrigem = "/erp/banco.fdb") {
        return dados.Plano(pOrigem, [&](TPlanoBackup& p) { p.Ativo = pAtivo; });
    }
    // Month and day count from zero for taMensal; for taDiario pDia is the weekday, Sunday being
    // 0, and pMes is passed as 0. Returns the new entry's ID.
    int32_t Entrada(int32_t pPlano, TA pTipo, int pMes, int pDia, const std::string& pHorario) {
        return dados.Agendamento(pPlano, pTipo, pMes, pDia, pHorario);
    }
    // Renders a result as its IDs in the order received, with "i" after an inactive entry, for
    // example "4 5i 7". The order is thus part of what a test checks. A null list gives "nulo",
    // while an empty one would give "", so the two cannot be confused.
    static std::string Ids(const std::unique_ptr<TListaObjetos<TAgendamento>>& pLista) {
        if (!pLista) return "nulo";
        std::string ids;
        for (const auto& a : *pLista) ids += (ids.empty() ? "" : " ") + std::to_string(a->ID) + (a->Ativo ? "" : "i");
        return ids;
    }
    static std::string Id(const std::unique_ptr<TAgendamento>& pEntrada) {
        return pEntrada ? std::to_string(pEntrada->ID) : "nulo";
    }

    // Declared before dados, which is built from this database's connection; members are
    // initialised in declaration order.
    BancoServico banco;
    teste::DadosServico dados{banco.Conexao()};
};

// Checks which entries are still due on a given day from a given minute on, in what order they
// come, and how yearly entries for the end of a month behave in shorter months and leap years.
TEST_F(AgendamentoTest, EntriesOfTheDay) {
    const int32_t ativo = Plano(true), inativo = Plano(false);
    // Wednesday 2025-04-30 is the last day of April.
    const int32_t qua0900 = Entrada(ativo, TA::taDiario, 0, 3, "09:00");
    // Belongs to an inactive plan. The look-up still returns it, marked inactive, and leaves it to
    // the caller to decide.
    const int32_t qua1000 = Entrada(inativo, TA::taDiario, 0, 3, "10:00");
    const int32_t quiDiaria = Entrada(ativo, TA::taDiario, 0, 4, "09:00");
    // Counted from zero, 29 is the 30th, a date April really has. It must come together with the
    // two entries below, which reach the same date by falling back to the month's last day.
    const int32_t abr30 = Entrada(ativo, TA::taMensal, 3, 29, "12:00");
    const int32_t abr31 = Entrada(ativo, TA::taMensal, 3, 30, "12:00");    // a day April lacks
    // Day 31, counted from zero, is beyond any month and stands for the last day, here the 30th.
    const int32_t abrUltimo = Entrada(ativo, TA::taMensal, 3, 31, "12:00");
    // Day 30 is the 31st, which March has, so this entry must stay out on 30 March and appear on
    // the 31st.
    const int32_t mar31 = Entrada(ativo, TA::taMensal, 2, 30, "12:00");
    const int32_t marUltimo = Entrada(ativo, TA::taMensal, 2, 31, "12:00");
    const int32_t fev29 = Entrada(ativo, TA::taMensal, 1, 28, "12:00");    // 29 February
    Entrada(ativo, TA::taDiario, 0, 3, "");                                 // never due
    (void)quiDiaria;
    const auto s = [](int32_t id) { return std::to_string(id); };

    struct Caso {
        const char* nome;
        TDateTime dia;
        std::string esperado;
    };
    // The time is compared by the minute: at 09:00:45 the 09:00 entry is still listed, at 09:01 it
    // is gone. At 12:01 the last entries, at 12:00, have passed and the result is null. The dates
    // in February and March are neither Wednesdays nor Thursdays, so the weekly entries cannot
    // appear there and only the yearly ones decide.
    const std::vector<Caso> casos = {
        {"quarta cedo: diárias por horário, mensais do último dia", Momento(2025, 4, 30, 8, 0),
         s(qua0900) + " " + s(qua1000) + "i " + s(abr30) + " " + s(abr31) + " " + s(abrUltimo)},
        {"segundos não contam", Momento(2025, 4, 30, 9, 0, 45),
         s(qua0900) + " " + s(qua1000) + "i " + s(abr30) + " " + s(abr31) + " " + s(abrUltimo)},
        {"depois das 09:00", Momento(2025, 4, 30, 9, 1), s(qua1000) + "i " + s(abr30) + " " + s(abr31) + " " +
                                                             s(abrUltimo)},
        {"depois de tudo: nulo", Momento(2025, 4, 30, 12, 1), "nulo"},
        {"30 de março não é o último dia", Momento(2025, 3, 30, 11, 0), "nulo"},
        {"31 de março", Momento(2025, 3, 31, 11, 0), s(mar31) + " " + s(marUltimo)},
        {"29 de fevereiro num ano comum: no dia 28", Momento(2025, 2, 28, 11, 0), s(fev29)},
        {"29 de fevereiro num ano bissexto: no dia 29", Momento(2028, 2, 29, 11, 0), s(fev29)},
        {"28 de fevereiro num ano bissexto: não", Momento(2028, 2, 28, 11, 0), "nulo"},
    };
    TAgendamentoDAO dao(&banco.Conexao());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Ids(dao.RetornaAgendaDia(c.dia)), c.esperado);
    }
}

// An entry whose HORARIO is not a time of day (written by another program)
// is left out with one Erro line; the day's other entries still come.
TEST_F(AgendamentoTest, AnUnreadableEntryDoesNotStopTheOthers) {
    // One unreadable entry goes to an active plan and another to an inactive one, because both
    // have to be reported. The log text names these as Plano 2 and Plano 3, from their order of
    // creation.
    const int32_t bom = Plano(true), ruim = Plano(true), outroRuim = Plano(false);
    // 2024-03-13 is a Wednesday.
    const int32_t qua1000 = Entrada(bom, TA::taDiario, 0, 3, "10:00");
    // Month 2 and day 12 mean 13 March, so this yearly entry falls on the same Wednesday as the
    // weekly one.
    const int32_t mar13 = Entrada(bom, TA::taMensal, 2, 12, "11:00");
    const int32_t vinteCinco = Entrada(ruim, TA::taDiario, 0, 3, "25:00");
    const int32_t letras = Entrada(outroRuim, TA::taMensal, 2, 12, "ab:cd");
    Entrada(ruim, TA::taDiario, 0, 4, "99:99");  // not today's: not read
    const auto s = [](int32_t id) { return std::to_string(id); };

    // Created before the look-up so that it catches the lines written while the entries are read.
    teste::CapturaLog log;
    TAgendamentoDAO dao(&banco.Conexao());
    EXPECT_EQ(Ids(dao.RetornaAgendaDia(Momento(2024, 3, 13, 8))), s(qua1000) + " " + s(mar13));
    EXPECT_EQ(log.Linhas("TAgendamentoDAO"),
              (std::vector<teste::LinhaLog>{
                  {"ERRO", "TAgendamentoDAO",
                   "Horário inválido \"25:00\" no agendamento " + s(vinteCinco) + " do plano " + s(ruim) +
                       " (Plano 2): agendamento ignorado."},
                  {"ERRO", "TAgendamentoDAO",
                   "Horário inválido \"ab:cd\" no agendamento " + s(letras) + " do plano " + s(outroRuim) +
                       " (Plano 3): agendamento ignorado."}}));
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiario(bom, Momento(2024, 3, 13, 8))), s(qua1000))
        << "another plan's bad entry does not stop this plan's next run";

    // A plan's own bad entries are passed over by its next-entry look-ups
    // and by the look-up of entries near a time, never cast in a statement.
    const int32_t misto = Plano(true);
    // The plan's nearest weekly entries are unusable: today's is unreadable and Thursday's is
    // blank. Friday at 07:00 is the first that can run, so a look-up that stopped at the first row
    // would answer wrongly or fail.
    const int32_t hojeIlegivel = Entrada(misto, TA::taDiario, 0, 3, "abc");
    const int32_t sex0700 = Entrada(misto, TA::taDiario, 0, 5, "07:00");
    Entrada(misto, TA::taDiario, 0, 4, "");
    Entrada(misto, TA::taMensal, 2, 12, " ");
    // A fresh capture keeps the lines of the first half out of the count below.
    teste::CapturaLog outroLog;
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiario(misto, Momento(2024, 3, 13, 8))), s(sex0700));
    // The plan's only yearly entry has a blank time, so there is nothing to return.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensal(misto, Momento(2024, 3, 13, 8))), "nulo");
    // Searching after Monday passes over Wednesday and Thursday for the same reasons and reaches
    // Friday.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiarioFeriado(misto, 1)), s(sex0700));
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensalFeriado(misto, 0, 0)), "nulo");
    // The 07:00 entry on Friday is close enough to 07:30 to count.
    EXPECT_TRUE(dao.ExisteBackupsAgendadosDia(5, EncodeTime(7, 30, 0, 0), {}));
    // Wednesday has a 10:00 entry, far from midnight, and two unreadable ones. The false result
    // shows that an unreadable time is not taken for 00:00.
    EXPECT_FALSE(dao.ExisteBackupsAgendadosDia(3, EncodeTime(0, 0, 0, 0), {}));
    // One line for the entry, from whichever look-up read it first: its
    // later reads, and the weekday-3 look-up's read of the other plan's
    // "25:00" (said above), come within the hour; none for the blank ones.
    EXPECT_EQ(outroLog.Linhas("TAgendamentoDAO"),
              (std::vector<teste::LinhaLog>{
                  {"ERRO", "TAgendamentoDAO",
                   "Horário inválido \"abc\" no agendamento " + s(hojeIlegivel) + " do plano " + s(misto) +
                       " (Plano 4): agendamento ignorado."}}));
}

// Checks the next weekly and the next yearly entry of one plan at several moments. The weekly
// search wraps into the following week, while the yearly one ends with the calendar year.
TEST_F(AgendamentoTest, NextEntriesOfThePlanFromNow) {
    const int32_t plano = Plano(true), outro = Plano(true);
    // 2024-03-13 is a Wednesday.
    const int32_t seg0800 = Entrada(plano, TA::taDiario, 0, 1, "08:00");
    const int32_t qua1000 = Entrada(plano, TA::taDiario, 0, 3, "10:00");
    const int32_t sex0700 = Entrada(plano, TA::taDiario, 0, 5, "07:00");
    const int32_t qui0600 = Entrada(plano, TA::taDiario, 0, 4, "06:00");
    // Another plan's entry at 10:30 on Wednesday. At 10:01 it would be the nearest, so a search
    // that forgot to filter by plan would return it instead of Thursday's.
    Entrada(outro, TA::taDiario, 0, 3, "10:30");
    const int32_t mar20 = Entrada(plano, TA::taMensal, 2, 19, "10:00");
    // Month 5 and day 0 are 1 June, the plan's last date in the year.
    const int32_t jun01 = Entrada(plano, TA::taMensal, 5, 0, "10:00");
    const int32_t marUltimo = Entrada(plano, TA::taMensal, 2, 31, "10:00");
    const auto s = [](int32_t id) { return std::to_string(id); };

    struct Caso {
        const char* nome;
        TDateTime agora;
        std::string diaria, mensal;
    };
    // On Wednesday at 10:00:30 the 10:00 weekly entry still counts, but on 1 June at 10:00:30 the
    // yearly one has already passed. On Saturday no later weekday is left, so Monday at 08:00 is
    // next. From 20 March at 10:01 the yearly search moves on to the month's last day, and after
    // 31 March at 10:00 to 1 June. The Friday entry is never expected, because at each of these
    // moments another one comes sooner.
    const std::vector<Caso> casos = {
        {"quarta 10:00: hoje", Momento(2024, 3, 13, 10, 0, 30), s(qua1000), s(mar20)},
        {"quarta 10:01: quinta", Momento(2024, 3, 13, 10, 1), s(qui0600), s(mar20)},
        {"sábado: semana seguinte, segunda", Momento(2024, 3, 16, 12), s(seg0800), s(mar20)},
        {"20 de março às 10:01: o último dia de março", Momento(2024, 3, 20, 10, 1), s(qui0600), s(marUltimo)},
        {"31 de março às 09:00: o último dia de março", Momento(2024, 3, 31, 9), s(seg0800), s(marUltimo)},
        {"31 de março às 11:00: passou, a de junho", Momento(2024, 3, 31, 11), s(seg0800), s(jun01)},
        {"1º de junho às 10:00:30: passou neste minuto, nada mais no ano", Momento(2024, 6, 1, 10, 0, 30), s(seg0800),
         "nulo"},
        {"julho: nada mais no ano", Momento(2024, 7, 1), s(seg0800), "nulo"},
    };
    (void)sex0700;
    TAgendamentoDAO dao(&banco.Conexao());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiario(plano, c.agora)), c.diaria);
        EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensal(plano, c.agora)), c.mensal);
    }
    // Without an explicit moment the process clock is used.
    GuardaRelogio relogio(Momento(2024, 3, 13, 10, 1));
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiario(plano)), s(qui0600));
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensal(plano)), s(mar20));
    // A plan just created, with no entries, gives null.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiario(Plano(true))), "nulo");
}

// These look-ups start from a weekday, or from a month and day, without a time, and search
// strictly after it. When nothing later exists they go back to the plan's earliest entry.
TEST_F(AgendamentoTest, NextEntriesAfterAHolidayOfThePlanItselfOnly) {
    const int32_t plano = Plano(true), outro = Plano(true), soSabado = Plano(true), semEntradas = Plano(true);
    // Another plan's entries on smaller days must not steer the search.
    Entrada(outro, TA::taDiario, 0, 0, "01:00");
    Entrada(outro, TA::taMensal, 0, 0, "01:00");
    const int32_t sex = Entrada(plano, TA::taDiario, 0, 5, "07:00");  // inserted before Tuesday on purpose
    const int32_t ter = Entrada(plano, TA::taDiario, 0, 2, "07:00");
    const int32_t seg = Entrada(plano, TA::taDiario, 0, 1, "07:00");
    const int32_t sab = Entrada(soSabado, TA::taDiario, 0, 6, "07:00");
    const int32_t dez10 = Entrada(plano, TA::taMensal, 11, 9, "07:00");
    const int32_t mai10 = Entrada(plano, TA::taMensal, 4, 9, "07:00");
    const int32_t fev05 = Entrada(plano, TA::taMensal, 1, 4, "07:00");
    const auto s = [](int32_t id) { return std::to_string(id); };

    TAgendamentoDAO dao(&banco.Conexao());
    // Friday has the lowest ID of the plan's entries, so getting Tuesday shows that the weekday
    // decides and not the order of insertion. Monday itself is skipped because the search begins
    // after it.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiarioFeriado(plano, 1)), s(ter)) << "the nearest later weekday";
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiarioFeriado(plano, 2)), s(sex));
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiarioFeriado(plano, 5)), s(seg)) << "wraps to the plan's first weekday";
    // Nothing lies after Saturday, and the wrap finds Saturday itself.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiarioFeriado(soSabado, 6)), s(sab)) << "its only entry again";
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoDiarioFeriado(semEntradas, 6)), "nulo");

    // Month 1 and day 4 are 5 February, the date of an existing entry, so the answer is the next
    // one, 10 May.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensalFeriado(plano, 1, 4)), s(mai10));
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensalFeriado(plano, 4, 9)), s(dez10));
    // Unlike RetornaProxAgendamentoMensal, which gives null once the year has no more entries,
    // this search continues from January.
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensalFeriado(plano, 11, 9)), s(fev05)) << "wraps to the year's start";
    EXPECT_EQ(Id(dao.RetornaProxAgendamentoMensalFeriado(semEntradas, 11, 9)), "nulo");

    // The helpers nothing in the service calls.
    EXPECT_EQ(Id(dao.RetornaProxAgendamento(plano, Momento(2024, 5, 10))), s(dez10));
    EXPECT_EQ(dao.VerificaTipoAgendamento(plano), 0);
    // A plan without entries is told apart by -1, since 0 is a real answer.
    EXPECT_EQ(dao.VerificaTipoAgendamento(semEntradas), -1);
    // No plan is given, so entries of different plans count. The 07:00 one on Friday is near 07:50
    // but not near 08:30, and listing its ID in the last argument leaves it out.
    EXPECT_TRUE(dao.ExisteBackupsAgendadosDia(5, EncodeTime(7, 50, 0, 0), {}));
    EXPECT_FALSE(dao.ExisteBackupsAgendadosDia(5, EncodeTime(7, 50, 0, 0), {sex}));
    EXPECT_FALSE(dao.ExisteBackupsAgendadosDia(5, EncodeTime(8, 30, 0, 0), {}));
    // The day comes before the month here: 9 and 4 are 10 May. The entry at 07:00 is also found
    // from 06:30, before its time, and excluding an unrelated ID changes nothing.
    EXPECT_TRUE(dao.ExisteBackupsAgendadosMes(9, 4, EncodeTime(6, 30, 0, 0), {dez10}));
    EXPECT_FALSE(dao.ExisteBackupsAgendadosMes(9, 3, EncodeTime(6, 30, 0, 0), {}));
    EXPECT_TRUE(dao.ExisteBackupsAgendadosHora(EncodeTime(15, 0, 0, 0), {}));
    EXPECT_FALSE(dao.ExisteBackupsAgendadosHora(EncodeTime(18, 0, 0, 0), {}));
}

// Covers the check of a single day, the import of national holidays and what happens when either
// fails.
TEST_F(AgendamentoTest, HolidaysByDayAndNationalHolidays) {
    banco.Executa("INSERT INTO FERIADOS (NOME, DATA) VALUES ('Natal', '2024-12-25 00:00')");
    banco.Executa("INSERT INTO FERIADOS (NOME, DATA) VALUES ('Meio dia', '2024-12-26 12:00')");
    TFeriadoBO bo(&banco.Conexao());
    // The time of the moment asked about is dropped, so 15:30 finds the row stored at midnight.
    // The row stored at 12:00 is not found on its own day: a holiday has to be saved at 00:00 to
    // be seen.
    EXPECT_TRUE(bo.VerificaFeriado(Momento(2024, 12, 25, 15, 30)));
    EXPECT_FALSE(bo.VerificaFeriado(Momento(2024, 12, 26)));
    EXPECT_FALSE(bo.VerificaFeriado(Momento(2024, 12, 24)));
    // A missing connection is refused on construction, not at the first query.
    EXPECT_THROW(TFeriadoBO(nullptr), Exception);

    auto lista = TFeriadoNacionalList::From(
        R"([{"date":"2024-12-25","name":"Natal de Jesus","type":"national"},)"
        R"({"date":"2025-01-01","name":"Confraternização","type":"national"}])");
    TFeriadoDAO dao(&banco.Conexao());
    // The import matches by date: the row for 25 December takes the new name, 1 January is added,
    // and the row not in the list stays.
    ASSERT_TRUE(dao.AtualizaFeriadosNacionais(*lista));
    EXPECT_EQ(teste::Valor(banco.Conexao(), "SELECT LIST(NOME, '|') FROM (SELECT NOME FROM FERIADOS ORDER BY DATA)"),
              "Natal de Jesus|Meio dia|Confraternização");
    EXPECT_FALSE(banco.Conexao().InTransaction());

    // The valid date comes first, so it can already be written when the second one fails. Its
    // absence afterwards shows that the whole import is undone.
    auto invalida = TFeriadoNacionalList::From(R"([{"date":"2026-01-01","name":"Ok"},{"date":"x","name":"Ruim"}])");
    teste::CapturaLog log;
    // A failed import returns false and writes a log line; it does not throw.
    EXPECT_FALSE(dao.AtualizaFeriadosNacionais(*invalida));
    EXPECT_EQ(log.Linhas("TFeriadoDAO"),
              (std::vector<teste::LinhaLog>{
                  {"DEBUG", "TFeriadoDAO", "Falha ao inserir/atualizar as datas dos feriados nacionais."}}));
    EXPECT_EQ(teste::Valor(banco.Conexao(), "SELECT COUNT(*) FROM FERIADOS WHERE NOME = 'Ok'"), "0")
        << "rolled back as a whole";
    EXPECT_FALSE(banco.Conexao().InTransaction());

    // Makes the next query fail. It has to come last, as the table is gone for the rest of the
    // test.
    banco.Executa("DROP TABLE FERIADOS");
    try {
        bo.VerificaFeriado(Momento(2024, 12, 25));
        // Records a failure without throwing, so the catch below cannot hide it.
        ADD_FAILURE() << "não levantou";
    } catch (const Exception& e) {
        // Finding the text at position 0 means the message starts with it. The reason that follows
        // comes from the database and is not compared.
        EXPECT_EQ(std::string(e.what()).rfind("Não foi possível retornar o Feriado.\rMotivo: ", 0), 0u) << e.what();
    }
}

// Checks a plan's description, the search for a source already in use, and the saving and reading
// of its links to destinations.
TEST_F(AgendamentoTest, DestinationsAndSourceOfThePlans) {
    const int32_t plano = Plano(true, "/erp/um.fdb");
    const int32_t inativo = Plano(false, "/erp/dois.fdb");
    TPlanoBackupDAO dao(&banco.Conexao());
    EXPECT_EQ(dao.RetornaDescricao(plano), "Plano 1");
    // An unknown ID gives an empty description, not an exception.
    EXPECT_EQ(dao.RetornaDescricao(9999), "");

    // Stores the path with blanks around it, so the match below succeeds only if they are ignored.
    banco.Executa("UPDATE BACKUPS SET ORIGEM = '  /erp/um.fdb  ' WHERE ID = " + std::to_string(plano));
    // The second argument is the ID of a plan to leave out of the search; 0 leaves out none.
    EXPECT_TRUE(dao.OrigemJaCadastrada("/erp/um.fdb", 0));
    EXPECT_FALSE(dao.OrigemJaCadastrada("/erp/um.fdb", plano)) << "the plan being edited";
    EXPECT_FALSE(dao.OrigemJaCadastrada("/erp/dois.fdb", 0)) << "inactive plans do not count";
    // The quotes must be taken as part of the path. If the text were pasted into the statement,
    // the OR would be true for the stored plan and the answer would be true.
    EXPECT_FALSE(dao.OrigemJaCadastrada("/erp/um.fdb' OR '1'='1", 0));
    (void)inativo;

    TDestinoDAO destinos(&banco.Conexao());
    auto a = std::make_shared<TDestino>(), b = std::make_shared<TDestino>();
    a->Descricao = "A", a->Caminho = "/a", b->Descricao = "B", b->Caminho = "/b";
    destinos.Insere(*a, "");
    destinos.Insere(*b, "");
    // Set only after both inserts, so the position read back at the end must have been saved with
    // the plan's links.
    a->Posicao = 2, b->Posicao = 1;
    auto objeto = dao.Retorna(" ID = " + std::to_string(plano));
    ASSERT_NE(objeto, nullptr);
    objeto->Destinos = {a, b};
    // Saves both links, then only b, then both again. Were old links kept, destination a would end
    // up linked twice and the size check below would fail.
    ASSERT_TRUE(dao.GravaRelacaoDestinos(*objeto));
    objeto->Destinos = {b};
    ASSERT_TRUE(dao.GravaRelacaoDestinos(*objeto));  // replaces the links
    objeto->Destinos = {a, b};
    ASSERT_TRUE(dao.GravaRelacaoDestinos(*objeto));
    // Deletes the destination directly, behind the plan's back, to see how the read treats a link
    // that leads nowhere.
    banco.Executa("DELETE FROM DESTINOS WHERE ID = " + std::to_string(b->ID));

    const TListaDestinos lidos = dao.BuscaDestinos(plano);
    ASSERT_EQ(lidos.size(), 1u) << "a link to a vanished destination adds nothing";
    EXPECT_EQ(lidos[0]->ID, a->ID);
    EXPECT_EQ(lidos[0]->Posicao, 2);
    // A plan with no links gives an empty list.
    EXPECT_TRUE(dao.BuscaDestinos(inativo).empty());
}

}  // namespace
}  // namespace tv
