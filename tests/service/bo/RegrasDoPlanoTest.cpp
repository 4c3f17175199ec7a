// Plan rules on the service database: the summary status of a plan's latest
// run, its next run around holidays with a fixed "now", its last complete
// run, the write-back of the summary into each ERP database (a locked row
// there holds nothing up), and the one-hour notice.
#include "service/bo/BackupBO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "data/dao/EmpresaDAO.h"
#include "fakes/ServidorSmtpFalso.h"
#include "foundation/Criptografia.h"
#include "platform/Excecao.h"
#include "platform/SqlConsulta.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/DadosServico.h"
#include "support/DecodificaEmail.h"
#include "support/Momento.h"
#include "support/RegistroTeste.h"
#include "support/RelogioFalso.h"
#include "ApoioEmail.h"

namespace tv {
namespace {

using SE = TStatusExecucao;
using ST = TStatusTransferencia;
using TA = TTipoAgendamentoBkp;
using teste::Momento;

// Dates are compared as text to the second, which keeps tiny differences in the day fraction out
// of the comparison and makes a failure readable. Zero, the rules' value for "no date", becomes
// "0" and not a date; nn is the format's code for minutes.
std::string Texto(TDateTime pValor) { return pValor == 0 ? "0" : FormatDateTime("yyyy-mm-dd hh:nn:ss", pValor); }

class RegrasDoPlanoTest : public ::testing::Test {
protected:
    // Stores a day without a time, through a typed parameter, so the test does not depend on how
    // the database reads a date literal.
    void Feriado(TDateTime pDia) {
        TSQLQuery q(&banco.Conexao());
        q.SetSQL("INSERT INTO FERIADOS (NOME, DATA) VALUES ('feriado', :DATA)");
        q.ParamByName("DATA").AsDate(pDia);
        q.ExecSQL();
    }

    // Must be declared before dados, whose initialiser takes this database's connection; members
    // are built in the order of their declaration.
    teste::BancoServico banco;
    teste::DadosServico dados{banco.Conexao()};
};

// Pins the summary codes: 0 without runs, 1 concluded, 2 error, 3 waiting for the transfer and 5
// only queued. Code 4, a transfer under way, is covered by the write-back tests below. Within a
// plan the run inserted later is the newer one.
TEST_F(RegrasDoPlanoTest, StatusOfTheLastBackup) {
    TBackupBO bo(&banco.Conexao());
    const int32_t semExecucoes = dados.Plano();
    const int32_t soNaFila = dados.Plano();
    dados.Execucao(soNaFila, SE::seAdicionado, ST::stNull);
    // Unfinished runs are looked at first: an older run still waiting for
    // its transfer wins over a newer concluded one.
    const int32_t pendenteAntiga = dados.Plano();
    dados.Execucao(pendenteAntiga, SE::seFilaTransferencia, ST::stAdicionado);
    dados.Execucao(pendenteAntiga, SE::seConcluido, ST::stConcluido);
    // With no unfinished run the newest decides, so the older error is forgotten and the code is
    // 1; the next plan has the reverse order and gives 2.
    const int32_t concluidas = dados.Plano();
    dados.Execucao(concluidas, SE::seErro, ST::stErro);
    dados.Execucao(concluidas, SE::seConcluido, ST::stConcluido);
    const int32_t errosDepois = dados.Plano();
    dados.Execucao(errosDepois, SE::seConcluido, ST::stConcluido);
    // The transfer is concluded but the run ended in error: the error prevails and the code is 2.
    dados.Execucao(errosDepois, SE::seErro, ST::stConcluido);

    EXPECT_EQ(bo.RetornaStatusBackup(semExecucoes), 0);
    EXPECT_EQ(bo.RetornaStatusBackup(0), 0);
    // The cast picks the overload that takes a plan; both it and the one taking an id answer 0
    // where there is no plan to look at.
    EXPECT_EQ(bo.RetornaStatusBackup(static_cast<const TPlanoBackup*>(nullptr)), 0);
    EXPECT_EQ(bo.RetornaStatusBackup(soNaFila), 5);
    EXPECT_EQ(bo.RetornaStatusBackup(pendenteAntiga), 3);
    EXPECT_EQ(bo.RetornaStatusBackup(concluidas), 1);
    EXPECT_EQ(bo.RetornaStatusBackup(errosDepois), 2);
    EXPECT_EQ(bo.RetornaStatusBackup(bo.RetornaBackup(concluidas).get()), 1);
}

TEST_F(RegrasDoPlanoTest, ReadingPlansAndTheLastCompleteBackup) {
    TBackupBO bo(&banco.Conexao());
    // The apostrophe would end a quoted literal if the id were pasted into the SQL text, so
    // finding the plan proves that the value is bound.
    const int32_t plano = dados.Plano("/erp/a.fdb", [](TPlanoBackup& p) { p.UniqueID = "d'Ávila-1"; });
    dados.Plano("/erp/b.fdb", [](TPlanoBackup& p) { p.Ativo = false; });
    // The dates are inserted out of order and the newest belongs to a failed run. The expected 9
    // March is thus neither the last row nor the latest date, only the latest complete run. The
    // init-capture is needed because a structured binding cannot be captured directly in C++17.
    for (const auto& [status, transferencia, fim] :
         std::vector<std::tuple<SE, ST, TDateTime>>{{SE::seConcluido, ST::stConcluido, Momento(2026, 3, 2, 23)},
                                                    {SE::seConcluido, ST::stConcluido, Momento(2026, 3, 9, 23)},
                                                    {SE::seConcluido, ST::stConcluido, Momento(2026, 3, 5, 23)},
                                                    {SE::seErro, ST::stErro, Momento(2026, 3, 10, 23)}})
        dados.Execucao(plano, status, transferencia, [fim = fim](TExecucaoBackup& e) { e.Conclusao = fim; });

    ASSERT_NE(bo.RetornaBackup(plano), nullptr);
    EXPECT_EQ(bo.RetornaBackup(plano)->Origem, "/erp/a.fdb");
    EXPECT_EQ(bo.RetornaBackup(9999), nullptr);
    ASSERT_NE(bo.RetornaBackup(std::string("d'Ávila-1")), nullptr) << "the unique id is a bound value";
    EXPECT_EQ(bo.RetornaBackup(std::string("d'Ávila-1"))->ID, plano);
    EXPECT_EQ(bo.RetornaLista(" ATIVO = 1 ")->size(), 1u);
    EXPECT_EQ(bo.RetornaListaObjetos(TCondicao())->size(), 2u);
    // No match gives a null pointer and not an empty list, and a failed query gives the same, so
    // callers have to test the result before walking it.
    EXPECT_EQ(bo.RetornaLista(" ATIVO = 7 "), nullptr);
    // Takes in the log of the query that fails on purpose just below.
    teste::CapturaLog log;
    EXPECT_EQ(bo.RetornaLista(" COLUNA_QUE_NAO_EXISTE = 1 "), nullptr) << "a failed query gives none";

    EXPECT_EQ(Texto(bo.RetornaDataUltimoBackup(bo.RetornaBackup(plano).get())), "2026-03-09 23:00:00");
    // The second plan exists but has no runs; it and a null plan both give 0.
    EXPECT_EQ(bo.RetornaDataUltimoBackup(bo.RetornaBackup(plano + 1).get()), 0);
    EXPECT_EQ(bo.RetornaDataUltimoBackup(nullptr), 0);
}

// 2026-03-11 is a Wednesday. Weekly entries: Dia 0 = Sunday; monthly: Mes and
// Dia from 0.
TEST_F(RegrasDoPlanoTest, NextBackupWithAndWithoutHolidays) {
    struct Entrada {
        TA tipo;
        // Both count from 0 for monthly entries, so {2, 15} is 16 March. Weekly ones use only dia,
        // the day of the week, and leave mes at 0. A monthly dia of 31, beyond the 31st day at 30,
        // stands for the last day of the month.
        int mes, dia;
        const char* horario;
    };
    struct Caso {
        std::string nome;
        TDateTime agora;
        std::vector<Entrada> entradas;
        std::vector<TDateTime> feriados;
        bool verificaFeriado;
        // 0 means that no run is to come.
        TDateTime esperado;
    };
    // Wednesday 11 March at 10:00, so an entry for the same day counts for today after this hour
    // and for next week before it.
    const TDateTime quarta = Momento(2026, 3, 11, 10);
    // The holiday rules differ by type. A weekly entry moves on, week by week if it is alone,
    // until a day is free. A lone monthly one on 21 April moves just 7 days, to the 28th, though
    // that is a holiday too. The entry for 31 January skips February, which has no such day, and
    // lands on 31 March. The rows ending in "a busca termina" have entries that share a day, to
    // show that the search comes to an end.
    const std::vector<Caso> casos = {
        {"semanal e mensal no mesmo instante: a semanal", quarta,
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 2, 15, "22:00"}}, {}, true, Momento(2026, 3, 16, 22)},
        {"a mensal mais cedo que a semanal", quarta, {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 2, 12, "08:00"}},
         {}, true, Momento(2026, 3, 13, 8)},
        {"semanal em feriados, nenhuma outra semanal: semanas depois", quarta, {{TA::taDiario, 0, 1, "22:00"}},
         {Momento(2026, 3, 16), Momento(2026, 3, 23)}, true, Momento(2026, 3, 30, 22)},
        {"a mensal antes da semanal adiada roda primeiro", quarta,
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 2, 12, "08:00"}},
         {Momento(2026, 3, 16), Momento(2026, 3, 23)}, true, Momento(2026, 3, 13, 8)},
        {"sem verificar feriados as datas ficam", quarta, {{TA::taDiario, 0, 1, "22:00"}},
         {Momento(2026, 3, 16)}, false, Momento(2026, 3, 16, 22)},
        {"semanal em feriado: a outra semanal", Momento(2026, 3, 13, 10),
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taDiario, 0, 4, "07:00"}}, {Momento(2026, 3, 16)}, true,
         Momento(2026, 3, 19, 7)},
        {"mensal em feriado, nenhuma outra mensal: 7 dias depois, mesmo em feriado", quarta,
         {{TA::taMensal, 3, 20, "08:00"}}, {Momento(2026, 4, 21), Momento(2026, 4, 28)}, true,
         Momento(2026, 4, 28, 8)},
        {"mensal em feriado: a mensal seguinte", quarta,
         {{TA::taMensal, 3, 20, "08:00"}, {TA::taMensal, 4, 1, "08:00"}}, {Momento(2026, 4, 21)}, true,
         Momento(2026, 5, 2, 8)},
        {"semanal só hoje, mais cedo: a da semana seguinte, não a mensal depois dela", quarta,
         {{TA::taDiario, 0, 3, "08:00"}, {TA::taMensal, 2, 19, "08:00"}}, {}, true, Momento(2026, 3, 18, 8)},
        {"só semanal hoje mais cedo", quarta, {{TA::taDiario, 0, 3, "08:00"}}, {}, true, Momento(2026, 3, 18, 8)},
        {"mensais todas antes no ano: a primeira do ano seguinte", Momento(2026, 11, 1),
         {{TA::taMensal, 2, 9, "08:00"}, {TA::taMensal, 4, 9, "08:00"}}, {}, true, Momento(2027, 3, 10, 8)},
        {"e em feriado: o mês seguinte com o mesmo dia", Momento(2026, 11, 1), {{TA::taMensal, 0, 30, "08:00"}},
         {Momento(2027, 1, 31)}, true, Momento(2027, 3, 31, 8)},
        {"sem entradas", quarta, {}, {}, true, 0},
        {"duas semanais no mesmo dia da semana, tudo feriado: a busca termina", Momento(2026, 3, 11, 15),
         {{TA::taDiario, 0, 3, "20:00"}, {TA::taDiario, 0, 3, "10:00"}, {TA::taDiario, 0, 5, "09:00"}},
         {Momento(2026, 3, 11), Momento(2026, 3, 13), Momento(2026, 3, 18)}, true, Momento(2026, 3, 25, 20)},
        {"duas mensais no mesmo dia, tudo feriado: a busca termina", Momento(2026, 3, 10, 12),
         {{TA::taMensal, 2, 9, "08:00"}, {TA::taMensal, 2, 9, "20:00"}}, {Momento(2026, 3, 10), Momento(2027, 3, 10)},
         true, Momento(2026, 3, 17, 20)},
        // An entry for a day the month lacks, or for its last day, falls on
        // the month's last day; once that has passed, the next entry comes
        // first, not the same day a year later.
        {"dia 29 de fevereiro num ano comum, depois da hora: a de 1º de março", Momento(2026, 2, 28, 12),
         {{TA::taMensal, 1, 28, "10:00"}, {TA::taMensal, 2, 0, "08:00"}}, {}, true, Momento(2026, 3, 1, 8)},
        {"dia 29 de fevereiro num ano comum, antes da hora: hoje", Momento(2026, 2, 28, 9),
         {{TA::taMensal, 1, 28, "10:00"}, {TA::taMensal, 2, 0, "08:00"}}, {}, true, Momento(2026, 2, 28, 10)},
        {"dia 31 num mês de 30, depois da hora: a de 1º de maio", Momento(2026, 4, 30, 12),
         {{TA::taMensal, 3, 30, "10:00"}, {TA::taMensal, 4, 0, "08:00"}}, {}, true, Momento(2026, 5, 1, 8)},
        {"último dia do mês, depois da hora: a de 1º de maio", Momento(2026, 4, 30, 12),
         {{TA::taMensal, 3, 31, "10:00"}, {TA::taMensal, 4, 0, "08:00"}}, {}, true, Momento(2026, 5, 1, 8)},
        {"último dia do mês, a única, depois da hora: o ano seguinte", Momento(2026, 4, 30, 12),
         {{TA::taMensal, 3, 31, "10:00"}}, {}, true, Momento(2027, 4, 30, 10)},
        // Monthly entries of next year count as well as weekly ones.
        {"30 de dezembro: 1º de janeiro do ano seguinte antes da segunda", Momento(2026, 12, 30, 10),
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 0, 0, "08:00"}}, {}, true, Momento(2027, 1, 1, 8)},
        {"30 de dezembro, 1º de janeiro feriado: fevereiro vem depois da segunda", Momento(2026, 12, 30, 10),
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 0, 0, "08:00"}}, {Momento(2027, 1, 1)}, true,
         Momento(2027, 1, 4, 22)},
        {"30 de dezembro, sem verificar feriados: 1º de janeiro", Momento(2026, 12, 30, 10),
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 0, 0, "08:00"}}, {Momento(2027, 1, 1)}, false,
         Momento(2027, 1, 1, 8)},
        {"30 de dezembro, 1º de janeiro depois da semanal: a semanal", Momento(2026, 12, 27, 10),
         {{TA::taDiario, 0, 1, "22:00"}, {TA::taMensal, 0, 0, "08:00"}}, {}, true, Momento(2026, 12, 28, 22)},
        {"semanal em feriados por cinco semanas seguidas", quarta, {{TA::taDiario, 0, 1, "22:00"}},
         {Momento(2026, 3, 16), Momento(2026, 3, 23), Momento(2026, 3, 30), Momento(2026, 4, 6),
          Momento(2026, 4, 13)},
         true, Momento(2026, 4, 20, 22)},
    };
    TBackupBO bo(&banco.Conexao());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Holidays apply to all plans, so those of the previous row would shift the dates of this
        // one.
        banco.Executa("DELETE FROM FERIADOS");
        for (const TDateTime dia : caso.feriados) Feriado(dia);
        // A plan of its own per row keeps the entries of earlier rows out without deleting them.
        const int32_t id = dados.Plano();
        for (const auto& e : caso.entradas) dados.Agendamento(id, e.tipo, e.mes, e.dia, e.horario);
        const auto plano = bo.RetornaBackup(id);
        // Takes "now" as an argument, while the block below leaves it out and fixes the clock at
        // the same moment; both ways must agree, as must the call by id.
        EXPECT_EQ(Texto(bo.RetornaDataProximoBackup(plano.get(), caso.verificaFeriado, caso.agora)),
                  Texto(caso.esperado));
        {
            // Lives only inside this block, so the fixed time is gone before the next row.
            teste::GuardaRelogio relogio(caso.agora);
            EXPECT_EQ(Texto(bo.RetornaDataProximoBackup(plano.get(), caso.verificaFeriado)), Texto(caso.esperado))
                << "from the clock";
            EXPECT_EQ(Texto(bo.RetornaDataProximoBackupID(id, caso.verificaFeriado)), Texto(caso.esperado));
        }
    }
    EXPECT_EQ(bo.RetornaDataProximoBackup(nullptr, true, quarta), 0);
    // The last row left Monday 16 March as a holiday, which would move the date expected below.
    banco.Executa("DELETE FROM FERIADOS");
    const int32_t inativo = dados.Plano("/erp/x.fdb", [](TPlanoBackup& p) { p.Ativo = false; });
    dados.Agendamento(inativo, TA::taDiario, 0, 1, "22:00");
    // The call by id answers 0 for an inactive plan, while the call with the plan object, two
    // lines on, works out the date without looking at Ativo. A caller that passes an object has to
    // check that itself.
    EXPECT_EQ(bo.RetornaDataProximoBackupID(inativo, true, quarta), 0) << "only active plans";
    EXPECT_EQ(Texto(bo.RetornaDataProximoBackup(bo.RetornaBackup(inativo).get(), true, quarta)),
              "2026-03-16 22:00:00");
}

// Schedule entries are another program's rows: an entry whose HORARIO is
// blank or not a time of day is passed over as the scheduler passes it over
// (the unreadable one with one Erro line naming it and its plan, the blank
// one without a word, as it is never due), wherever it stands; the plan's
// other entries give the next run. 2026-03-11 is a Wednesday (Dia 3).
TEST_F(RegrasDoPlanoTest, NextBackupPassesOverBlankAndUnreadableTimes) {
    struct Entrada {
        TA tipo;
        int mes, dia;
    };
    // Each place puts the bad entry at a different point relative to Wednesday 11 March: due
    // today, still to come, or past. Monthly days count from 0, so {2, 10} is 11 March and {0, 0}
    // is 1 January.
    const std::vector<std::pair<std::string, Entrada>> lugares = {
        {"diária de hoje", {TA::taDiario, 0, 3}},
        {"diária de outro dia", {TA::taDiario, 0, 5}},
        {"diária de ontem", {TA::taDiario, 0, 2}},
        {"mensal de hoje", {TA::taMensal, 2, 10}},
        {"mensal de outro dia", {TA::taMensal, 2, 12}},
        {"mensal já passada no ano", {TA::taMensal, 0, 0}},
    };
    const TDateTime quarta = Momento(2026, 3, 11, 10);
    TBackupBO bo(&banco.Conexao());
    // Two unreadable times and two blank ones. "25:00" has the form of a time but is beyond the
    // day, so checking the shape alone would not be enough.
    for (const char* horario : {"abc", "", "  ", "25:00"}) {
        // Anything other than spaces counts as a failed attempt at a time and is logged; an empty
        // or blank text is not.
        const bool ilegivel = std::string(horario).find_first_not_of(' ') != std::string::npos;
        for (const auto& [lugar, e] : lugares) {
            SCOPED_TRACE(lugar + " \"" + horario + "\"");
            // Both settings are run, so the bad entry has to be passed over with the holiday check
            // off as well as on.
            for (const bool verificaFeriado : {true, false}) {
                // With the plan's only good entry (Monday 22:00, no holiday),
                // and alone: no readable entry, no next run.
                for (const bool comOutra : {true, false}) {
                    SCOPED_TRACE(comOutra ? "com outra" : "sozinha");
                    const int32_t id = dados.Plano();
                    if (comOutra) dados.Agendamento(id, TA::taDiario, 0, 1, "22:00");
                    // The id is kept because the expected log line names the entry as well as the
                    // plan.
                    const int32_t ruim = dados.Agendamento(id, e.tipo, e.mes, e.dia, horario);
                    const auto plano = bo.RetornaBackup(id);
                    teste::CapturaLog log;
                    // Starts at a value that no case expects, so a call that throws cannot be
                    // mistaken for the answer 0.
                    TDateTime data = -1;
                    EXPECT_NO_THROW(data = bo.RetornaDataProximoBackup(plano.get(), verificaFeriado, quarta));
                    EXPECT_EQ(Texto(data), comOutra ? "2026-03-16 22:00:00" : "0");
                    std::vector<teste::LinhaLog> esperadas;
                    if (ilegivel)
                        esperadas.push_back({"ERRO", "TAgendamentoDAO",
                                             "Horário inválido \"" + std::string(horario) + "\" no agendamento " +
                                                 std::to_string(ruim) + " do plano " + std::to_string(id) + " (" +
                                                 plano->Descricao + "): agendamento ignorado."});
                    // Compares the full list: one line for an unreadable entry, even if the search
                    // meets it more than once, and none for a blank one.
                    EXPECT_EQ(log.Linhas("TAgendamentoDAO"), esperadas);
                }
            }
        }
    }

    // The holiday search never lands on such an entry either: Monday is a
    // holiday, the unreadable Tuesday is passed over, Friday comes next.
    Feriado(Momento(2026, 3, 16));
    const int32_t id = dados.Plano();
    dados.Agendamento(id, TA::taDiario, 0, 1, "22:00");
    dados.Agendamento(id, TA::taDiario, 0, 2, "abc");
    dados.Agendamento(id, TA::taDiario, 0, 5, "07:00");
    dados.Agendamento(id, TA::taMensal, 3, 20, "");
    dados.Agendamento(id, TA::taMensal, 3, 21, "ab:cd");
    EXPECT_EQ(Texto(bo.RetornaDataProximoBackup(bo.RetornaBackup(id).get(), true, Momento(2026, 3, 14, 10))),
              "2026-03-20 07:00:00");
}

// The status tick's walk over the active plans: each ERP database gets the
// code of its own plan; one that cannot be reached or has no PARADIV fails
// alone, with its Erro line.
TEST_F(RegrasDoPlanoTest, WritingTheStatusInEachSourceDatabase) {
    teste::RegistroTeste registro;
    // Has to come before the first encriptaString, as the plan's password is stored encrypted and
    // the rule must decrypt it with the same key to connect.
    teste::InstalaChaveCriptografiaPadrao();
    const auto login = teste::LoginTeste();
    const std::string senhaCifrada = TCriptografia::get().encriptaString(login.Password, 30);
    const std::string criaParadiv =
        "CREATE TABLE PARADIV (ID_DESCRICAO VARCHAR(40) NOT NULL PRIMARY KEY, TIPO CHAR(1), CAMPOINTEGER INTEGER)";
    teste::BancoTeste erpUm, erpTres, semParadiv, inativo;
    erpUm.Executa(criaParadiv);
    erpTres.Executa(criaParadiv);
    inativo.Executa(criaParadiv);
    // Only this database has the row already, with another type and value, so it covers the
    // update; erpTres starts with an empty table and covers the insert.
    erpUm.Executa("INSERT INTO PARADIV VALUES ('TIDEVAULT_STATUSBACKUP', 'X', 9)");
    // Makes a plan whose source is a real database reachable with the test login, its password
    // stored encrypted as the rule expects it.
    auto plano = [&](const std::string& pOrigem, bool pAtivo) {
        return dados.Plano(pOrigem, [&](TPlanoBackup& p) {
            p.UsuarioBD = login.User_Name;
            p.SenhaBD = senhaCifrada;
            p.Ativo = pAtivo;
        });
    };
    const int32_t um = plano(erpUm.Caminho(), true);
    // A path where no database exists, so the connection fails. This plan and the one without
    // PARADIV stand among working ones, to show that a failure does not stop the walk.
    plano(erpUm.Caminho() + ".nao-existe", true);
    const int32_t tres = plano(erpTres.Caminho(), true);
    plano(semParadiv.Caminho(), true);
    // Has a usable PARADIV, so if the list let inactive plans through, a row would appear there.
    plano(inativo.Caminho(), false);
    dados.Execucao(um, SE::seTransferencia, ST::stEmTransferencia);

    // Opened after the databases are set up and before the walk, so that it holds the lines of the
    // writes.
    teste::CapturaLog log;
    TBackupBO bo(&banco.Conexao());
    std::vector<int32_t> gravados;
    auto planos = bo.RetornaLista(" ATIVO = 1 ");
    ASSERT_NE(planos, nullptr);
    // Null statuses ask for the code to be worked out from the plan's own runs, and a null
    // connection makes the write open one from the plan's source and login.
    for (const auto& p : *planos)
        if (bo.AtualizaStatusBackupNoBancoDeOrigem(p.get(), SE::seNull, ST::stNull, nullptr)) gravados.push_back(p->ID);
    EXPECT_EQ(gravados, (std::vector<int32_t>{um, tres}));

    // Joins type and value, so that one comparison covers both columns; a missing row reads as
    // "<nenhuma linha>".
    auto linha = [](teste::BancoTeste& pBanco) {
        return teste::Valor(pBanco.Conexao(), "SELECT TIPO || ':' || CAMPOINTEGER FROM PARADIV WHERE ID_DESCRICAO = "
                                              "'TIDEVAULT_STATUSBACKUP'");
    };
    // The old type X was replaced together with the value, and a transfer under way gives code 4.
    EXPECT_EQ(linha(erpUm), "I:4");
    EXPECT_EQ(linha(erpTres), "I:0") << "a plan without runs writes 0";
    EXPECT_EQ(linha(inativo), "<nenhuma linha>");

    std::vector<std::string> erros, infos;
    // Sorts by level, with everything that is not an error going to infos; the counts below rely
    // on there being one error per failing plan.
    for (const auto& l : log.Linhas("TBackupBO")) (l.Nivel == "ERRO" ? erros : infos).push_back(l.Texto);
    ASSERT_EQ(erros.size(), 2u);
    const std::string prefixo = "Ocorreu um erro ao tentar atualizar o status do backup no banco de origem. Motivo: ";
    // The fixed prefix must be followed by a reason, so an error without its cause fails.
    for (const auto& erro : erros) {
        EXPECT_EQ(erro.substr(0, prefixo.size()), prefixo);
        EXPECT_GT(erro.size(), prefixo.size());
    }
    // The test does not fix the order of the plans, so it looks for the line naming PARADIV in
    // both errors, and accepts either of them as UltimoErro.
    EXPECT_TRUE(std::any_of(erros.begin(), erros.end(),
                            [](const std::string& e) { return e.find("PARADIV") != std::string::npos; }));
    EXPECT_NE(std::find(erros.begin(), erros.end(), bo.UltimoErro()), erros.end());
    EXPECT_NE(std::find(infos.begin(), infos.end(),
                        "Atualizando status backup no banco de origem. Backup ID: " + std::to_string(um) +
                            " Origem: " + erpUm.Caminho() + " Cód. Status Resumido Backup: 4"),
              infos.end());
    // The password is decrypted in order to connect, so this checks that it leaves no trace in the
    // log, not even in the error lines.
    EXPECT_EQ(log.Texto().find(login.Password), std::string::npos);

    // Statuses given: their code, on a clone of the caller's connection,
    // which stays the caller's and open.
    EXPECT_TRUE(bo.AtualizaStatusBackupNoBancoDeOrigem(um, SE::seConcluido, ST::stConcluido, &erpTres.Conexao()));
    EXPECT_TRUE(erpTres.Conexao().Connected());
    EXPECT_EQ(linha(erpTres), "I:1");
    EXPECT_EQ(linha(erpUm), "I:4");

    // A null plan, the id 0, an unknown id and a plan with a blank source all answer false without
    // raising.
    EXPECT_FALSE(bo.AtualizaStatusBackupNoBancoDeOrigem(static_cast<const TPlanoBackup*>(nullptr), SE::seNull,
                                                        ST::stNull, nullptr));
    EXPECT_FALSE(bo.AtualizaStatusBackupNoBancoDeOrigem(0, SE::seNull, ST::stNull, nullptr));
    EXPECT_FALSE(bo.AtualizaStatusBackupNoBancoDeOrigem(9999, SE::seNull, ST::stNull, nullptr));
    TPlanoBackup semOrigem;
    semOrigem.Origem = "  ";
    EXPECT_FALSE(bo.AtualizaStatusBackupNoBancoDeOrigem(&semOrigem, SE::seNull, ST::stNull, nullptr));
}

// An ERP user whose transaction holds the PARADIV row (an open edit) does
// not hold the status tick: the write fails at once, on a connection of its
// own or on a clone of the caller's, and the next tick writes once the row
// is free.
TEST_F(RegrasDoPlanoTest, AStatusRowLockedInTheSourceDatabaseDoesNotHoldUpTheWrite) {
    teste::RegistroTeste registro;
    teste::InstalaChaveCriptografiaPadrao();
    const auto login = teste::LoginTeste();
    teste::BancoTeste erp;
    erp.Executa("CREATE TABLE PARADIV (ID_DESCRICAO VARCHAR(40) NOT NULL PRIMARY KEY, TIPO CHAR(1), "
                "CAMPOINTEGER INTEGER)");
    // The row must exist and be committed before another transaction can lock it.
    erp.Executa("INSERT INTO PARADIV VALUES ('TIDEVAULT_STATUSBACKUP', 'I', 9)");
    const int32_t id = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) {
        p.UsuarioBD = login.User_Name;
        p.SenhaBD = TCriptografia::get().encriptaString(login.Password, 30);
    });
    dados.Execucao(id, SE::seTransferencia, ST::stEmTransferencia);
    const auto status = [&] {
        return teste::Valor(erp.Conexao(), "SELECT CAMPOINTEGER FROM PARADIV WHERE ID_DESCRICAO = "
                                           "'TIDEVAULT_STATUSBACKUP'");
    };
    for (const bool conexaoDada : {false, true}) {
        SCOPED_TRACE(conexaoDada ? "clone da conexão dada" : "conexão própria");
        // Both passes write 4, so the value goes back to 9 to make the second write visible. It
        // has to be done before the edit below takes the lock, or this statement would run into
        // it.
        erp.Executa("UPDATE PARADIV SET CAMPOINTEGER = 9");
        // The lock has to belong to another connection, as a transaction does not conflict with
        // its own changes.
        auto usuarioDoErp = erp.NovaConexao();
        usuarioDoErp->StartTransaction();
        TSQLQuery edicao(usuarioDoErp.get());
        edicao.SetSQL("UPDATE PARADIV SET TIPO = 'I' WHERE ID_DESCRICAO = 'TIDEVAULT_STATUSBACKUP'");
        // The update writes the value the column already has; what counts is that the uncommitted
        // change holds the row until the rollback.
        edicao.ExecSQL();

        teste::CapturaLog log;
        const auto grava = [&] {
            // Runs on its own thread, so that a write that waits for the lock can be noticed from
            // here instead of hanging the test. The object for the rules is made there, once per
            // call.
            return std::async(std::launch::async, [&] {
                TBackupBO bo(&banco.Conexao());
                const auto plano = bo.RetornaBackup(id);
                return bo.AtualizaStatusBackupNoBancoDeOrigem(plano.get(), SE::seNull, ST::stNull,
                                                              conexaoDada ? &erp.Conexao() : nullptr);
            });
        };
        auto presa = grava();
        // Only a bound for a write that is stuck; one that fails at once returns long before the
        // 10 seconds.
        const bool terminou = presa.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(terminou) << "the write waited on the ERP user's lock";
        // Must come before get(): a write still waiting for the lock would otherwise block the
        // test for good, as nothing else frees the row.
        usuarioDoErp->Rollback();
        EXPECT_FALSE(presa.get());
        // If the write did wait, the rollback has let it go on, and its log and value no longer
        // tell anything about the locked row.
        if (terminou) {
            std::vector<std::string> erros;
            for (const auto& l : log.Linhas("TBackupBO"))
                if (l.Nivel == "ERRO") erros.push_back(l.Texto);
            ASSERT_EQ(erros.size(), 1u);
            // Firebird's own text for a write that meets another transaction's change, so the
            // reason reaches the log and the failure is not some other one.
            EXPECT_NE(erros[0].find("update conflicts with concurrent update"), std::string::npos) << erros[0];
            // Still the value from before the attempt: neither the rolled back edit nor the
            // refused write left anything.
            EXPECT_EQ(status(), "9");
        }

        // The same call on the same plan now succeeds, so the failed attempt left nothing behind
        // that blocks later ones.
        EXPECT_TRUE(grava().get()) << "the next tick writes once the row is free";
        EXPECT_EQ(status(), "4");
        usuarioDoErp->Close();
    }
}

TEST_F(RegrasDoPlanoTest, NoticeOneHourBefore) {
    teste::RegistroTeste registro;
    teste::InstalaChaveCriptografiaPadrao();
    teste::FabricaApontada fabrica(banco.Caminho());
    // Accepts mail without encryption under the account given here; the settings stored next must
    // name the same port, user and password for the notices to arrive.
    teste::ServidorSmtpFalso servidor(teste::ServidorSmtpFalso::TSeguranca::Nenhuma, "avisos@empresa.test", "senha");
    teste::DefineContaSmtp(banco.Conexao(),
                           {servidor.Porta(), false, "avisos@empresa.test", "senha", "backup@empresa.test", ""});
    // The recipients come from this table, and the single address is the one checked in the
    // message further down.
    banco.Executa("INSERT INTO EMAILS_NOTIFICACAO (NOME, EMAIL) VALUES ('Ana', 'ana@empresa.test')");
    const int32_t empresa = dados.Empresa("12.345.678/0001-90");
    const int32_t comAlerta = dados.Plano("/erp/a.fdb", [&](TPlanoBackup& p) {
        // The plan's own switch for the notice; the second plan differs by having it off and must
        // send nothing.
        p.AlertaInicio = true;
        p.EmpresaID = empresa;
        p.Descricao = "Financeiro";
    });
    const int32_t semAlerta = dados.Plano("/erp/b.fdb", [&](TPlanoBackup& p) { p.AlertaInicio = false; });

    TBackupBO bo(&banco.Conexao());
    // The second argument is the "now" the notice reckons from, not the hour of the run.
    EXPECT_FALSE(bo.EnviaEmailAvisoBkp(semAlerta, Momento(2026, 3, 11, 9)));
    EXPECT_FALSE(bo.EnviaEmailAvisoBkp(9999, Momento(2026, 3, 11, 9)));
    // Checked before the first real notice, so a message from the two refused calls cannot hide
    // among the later ones.
    EXPECT_TRUE(servidor.Mensagens().empty());

    EXPECT_TRUE(bo.EnviaEmailAvisoBkp(comAlerta, Momento(2026, 3, 11, 9)));
    {
        // Without the argument the time comes from the clock. At 23:30 one hour more passes
        // midnight, so the text must say 00:30.
        teste::GuardaRelogio relogio(Momento(2026, 3, 11, 23, 30));
        EXPECT_TRUE(bo.EnviaEmailAvisoBkp(comAlerta));
    }
    const auto mensagens = servidor.Mensagens();
    // ASSERT, since both messages are read by index below; the first comes from the call at 09:00
    // and the second from the one at 23:30.
    ASSERT_EQ(mensagens.size(), 2u);
    EXPECT_EQ(mensagens[0].Destinatarios, std::vector<std::string>{"ana@empresa.test"});
    const auto nove = teste::DecodificaEmail(mensagens[0].Conteudo);
    EXPECT_EQ(nove.Assunto, "Tide Vault: Nova Notificação");
    // The time announced is "now" plus one hour, 09:00 giving 10:00; the plan has no schedule
    // entry here, so the hour cannot come from there.
    EXPECT_NE(nove.Corpo.find("<h1>O backup Financeiro será iniciado dentro de uma hora, as 10:00</h1>"),
              std::string::npos);
    EXPECT_NE(nove.Corpo.find("IDENTIFICADOR: plano-1"), std::string::npos);
    EXPECT_NE(teste::DecodificaEmail(mensagens[1].Conteudo).Corpo.find("dentro de uma hora, as 00:30</h1>"),
              std::string::npos);

    // The general switch outranks the plan's: with AlertaInicio still on, the answer turns false
    // and the count of messages stays at 2.
    teste::DefineConfiguracao(banco.Conexao(), "ENVIAEMAILNOTIFICACAO", "0");
    EXPECT_FALSE(bo.EnviaEmailAvisoBkp(comAlerta, Momento(2026, 3, 11, 9))) << "the notification's gate";
    EXPECT_EQ(servidor.Mensagens().size(), 2u);
}

}  // namespace
}  // namespace tv
