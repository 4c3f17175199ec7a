// The schedule tick against the service database: which entries become runs
// (first tick, missed tick, midnight gap, holidays with and without
// permission, a clock set back), the one-hour and paused-plan notices, and
// the one-backup gate holding the head while the desktop program backs up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/dao/FeriadoDAO.h"
#include "foundation/LogArquivo.h"
#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"
#include "support/FusoHorario.h"

namespace tv::teste {
namespace {

class AgendaBackupTest : public FilasDeBackup {
protected:
    AgendaBackupTest() { FechaPortao(); }

    // Runs one tick at pAnterior (none when 0) and one at pAgora with a fresh
    // controller; the entries (by label) the second tick made runs of.
    std::set<std::string> RunsDoSegundoTick(TDateTime pAnterior, TDateTime pAgora) {
        ApagaExecucoes();
        CriaControladores();
        if (pAnterior != 0) {
            Hora(pAnterior);
            backup->VerificaFilaBackup();
        }
        const int32_t antes = UltimoId();
        Hora(pAgora);
        backup->VerificaFilaBackup();
        std::set<std::string> feitas;
        for (const auto& execucao : Execucoes(plano))
            if (execucao->ID > antes) feitas.insert(rotulos.at(execucao->ID_Agendamento));
        LiberaControladores();
        return feitas;
    }

    // Ticks at the wall times given, in order, with one fresh controller;
    // how many runs each entry (by label) got.
    std::map<std::string, int> RunsDosTicks(const std::vector<TDateTime>& pTicks) {
        ApagaExecucoes();
        CriaControladores();
        const int32_t antes = UltimoId();
        for (const TDateTime tick : pTicks) {
            Hora(tick);
            backup->VerificaFilaBackup();
        }
        std::map<std::string, int> feitas;
        for (const auto& execucao : Execucoes(plano))
            if (execucao->ID > antes) ++feitas[rotulos.at(execucao->ID_Agendamento)];
        LiberaControladores();
        return feitas;
    }

    // Each case is a history of its own: the runs of an earlier case, which
    // the scheduler would take for the runs of the same due times, go (the
    // desktop program's run that holds the gate stays).
    void ApagaExecucoes() {
        banco.Executa("DELETE FROM BACKUPS_EXECUCAO WHERE ID <> " + std::to_string(execucaoPortao));
    }

    int32_t UltimoId() { return std::stoi(Valor(banco.Conexao(), "SELECT COALESCE(MAX(ID), 0) FROM BACKUPS_EXECUCAO")); }

    void DefineFeriado(TDateTime pDia) {
        banco.Executa("DELETE FROM FERIADOS");
        if (pDia != 0) {
            TFeriado feriado("Feriado", pDia);
            TFeriadoDAO(&banco.Conexao()).Insere(feriado, "");
        }
    }

    std::map<int32_t, std::string> rotulos;  // entry id -> "dd hh:nn"
};

TEST_F(AgendaBackupTest, DueEntriesBecomeRuns) {
    const TDateTime quarta = Momento(2026, 6, 10), quinta = Momento(2026, 6, 11);
    for (const char* h : {"09:58", "10:00", "10:01", "10:02", "10:03", "10:04", "23:59"})
        rotulos[Entrada(plano, quarta, h)] = std::string("10 ") + h;
    for (const char* h : {"00:00", "00:01", "00:30"}) rotulos[Entrada(plano, quinta, h)] = std::string("11 ") + h;

    struct Caso {
        const char* nome;
        TDateTime anterior, agora, feriado;
        bool permite;
        std::set<std::string> feitas;
    };
    const std::vector<Caso> casos = {
        {"primeiro tick às 10:00:05: só 10:00", 0, Momento(2026, 6, 10, 10, 0, 5), 0, false, {"10 10:00"}},
        {"ticks 10:00:10 e 10:01:12", Momento(2026, 6, 10, 10, 0, 10), Momento(2026, 6, 10, 10, 1, 12), 0, false,
         {"10 10:01"}},
        {"tick perdido até 10:03:20", Momento(2026, 6, 10, 10, 0, 10), Momento(2026, 6, 10, 10, 3, 20), 0, false,
         {"10 10:01", "10 10:02", "10 10:03"}},
        {"lacuna da meia-noite", Momento(2026, 6, 10, 23, 58, 30), Momento(2026, 6, 11, 0, 1, 40), 0, false,
         {"10 23:59", "11 00:00", "11 00:01"}},
        {"feriado sem permissão", Momento(2026, 6, 10, 9, 59, 10), Momento(2026, 6, 10, 10, 0, 10), quarta, false,
         {}},
        {"feriado com permissão", Momento(2026, 6, 10, 9, 59, 10), Momento(2026, 6, 10, 10, 0, 10), quarta, true,
         {"10 10:00"}},
        {"feriado na quarta, lacuna da meia-noite", Momento(2026, 6, 10, 23, 58, 30), Momento(2026, 6, 11, 0, 1, 40),
         quarta, false, {"11 00:00", "11 00:01"}},
    };
    for (const auto& c : casos) {
        DefineFeriado(c.feriado);
        Define("PERMITE_BKP_FERIADO", c.permite ? "1" : "0");
        EXPECT_EQ(RunsDoSegundoTick(c.anterior, c.agora), c.feitas) << c.nome;
    }
}

// A tick a minute from pInicio to pFim, both included.
std::vector<TDateTime> TicksDe(TDateTime pInicio, TDateTime pFim) {
    std::vector<TDateTime> ticks;
    const int64_t fim = DateTimeToMilliseconds(pFim);
    for (int64_t t = DateTimeToMilliseconds(pInicio); t <= fim; t += 60000)
        ticks.push_back(MillisecondsToDateTime(t));
    return ticks;
}

// The wall times a clock of America/Sao_Paulo showed across the zone's last
// fall-back: 2019-02-17 02:00 UTC, when 23:59:59 (-02) of Saturday the 16th
// was followed by 23:00:00 (-03), so the hour from 23:00 to 23:59 came twice.
// A tick every two minutes (each window holds the minute before its own).
std::vector<TDateTime> TicksDaVoltaDoHorarioDeVerao() {
    using namespace std::chrono;
    const auto primeiro = sys_days{year{2019} / February / day{17}} + hours{1} + minutes{41} + seconds{10};
    // The zone is the process's for a moment only, with no log entry being
    // written meanwhile (their writers read the local time).
    LogArquivo().AguardaEscritas();
    FusoHorario fuso("America/Sao_Paulo");
    std::vector<TDateTime> ticks;
    for (int minuto = 0; minuto <= 86; minuto += 2) ticks.push_back(DeTimePoint(primeiro + minutes{minuto}));
    return ticks;
}

TEST_F(AgendaBackupTest, AClockSetBackMakesNoMinuteDueTwice) {
    const TDateTime quarta = Momento(2026, 6, 10), quinta = Momento(2026, 6, 11);
    for (const char* h : {"10:00", "10:01", "10:02", "10:05", "10:06", "10:07"})
        rotulos[Entrada(plano, quarta, h)] = std::string("qua ") + h;
    rotulos[Entrada(plano, quinta, "10:00")] = "qui 10:00";
    const TDateTime sabado = Momento(2019, 2, 16), domingo = Momento(2019, 2, 17);
    for (const char* h : {"23:45", "23:59"}) rotulos[Entrada(plano, sabado, h)] = std::string("sab ") + h;
    rotulos[Entrada(plano, domingo, "00:05")] = "dom 00:05";

    const std::vector<TDateTime> volta = TicksDaVoltaDoHorarioDeVerao();
    // The zone did what the case is about: the clock went back an hour.
    ASSERT_EQ(FormatDateTime("dd/mm hh:nn:ss", volta[9]), "16/02 23:59:10");
    ASSERT_EQ(FormatDateTime("dd/mm hh:nn:ss", volta[10]), "16/02 23:01:10");
    ASSERT_EQ(FormatDateTime("dd/mm hh:nn:ss", volta.back()), "17/02 00:07:10");

    // A manual correction: ticks up to 10:05, the clock put back to 10:01:30,
    // ticks on to 10:07.
    auto manual = TicksDe(Momento(2026, 6, 10, 10, 0, 10), Momento(2026, 6, 10, 10, 5, 10));
    for (const TDateTime t : TicksDe(Momento(2026, 6, 10, 10, 1, 30), Momento(2026, 6, 10, 10, 7, 30)))
        manual.push_back(t);
    // A wrong date corrected: a clock a day and a minute ahead, put right.
    std::vector<TDateTime> dataErrada = {Momento(2026, 6, 11, 10, 0, 10)};
    for (const TDateTime t : TicksDe(Momento(2026, 6, 10, 9, 59, 10), Momento(2026, 6, 10, 10, 1, 10)))
        dataErrada.push_back(t);

    struct Caso {
        const char* nome;
        std::vector<TDateTime> ticks;
        std::map<std::string, int> feitas;
    };
    const std::vector<Caso> casos = {
        {"volta manual", manual,
         {{"qua 10:00", 1}, {"qua 10:01", 1}, {"qua 10:02", 1}, {"qua 10:05", 1}, {"qua 10:06", 1}, {"qua 10:07", 1}}},
        {"fim do horário de verão em São Paulo", volta, {{"sab 23:45", 1}, {"sab 23:59", 1}, {"dom 00:05", 1}}},
        // Set back by more than a day, the schedule goes on from the
        // corrected time instead of waiting a day for the wrong one.
        {"data errada corrigida", dataErrada, {{"qui 10:00", 1}, {"qua 10:00", 1}, {"qua 10:01", 1}}},
    };
    for (const auto& c : casos) EXPECT_EQ(RunsDosTicks(c.ticks), c.feitas) << c.nome;
}

TEST_F(AgendaBackupTest, ANewRunIsSavedInTheQueueAndOnlyTheHeadWaitsForTheGate) {
    const int32_t outro = OutroPlano("/erp/outro.fdb");
    const int32_t entrada = Entrada(plano, Momento(2026, 6, 10), "10:00");
    Entrada(outro, Momento(2026, 6, 10), "10:00");
    CriaControladores();
    CapturaLog log;
    Hora(Momento(2026, 6, 10, 10, 0, 7));
    backup->VerificaFilaBackup();

    const auto execucoes = Execucoes(plano);
    ASSERT_EQ(execucoes.size(), 1u);
    EXPECT_EQ(execucoes[0]->ID_Agendamento, entrada);
    EXPECT_EQ(execucoes[0]->Status, TStatusExecucao::seAdicionado);
    EXPECT_EQ(execucoes[0]->Observacao, "Aguardando backup...");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", execucoes[0]->Inicio), "10:00:07");
    ASSERT_EQ(Execucoes(outro).size(), 1u);

    // Two workers, waiting in arrival order; the desktop program's backup
    // keeps the head from starting.
    const TRetratoFila retrato = backup->Retrato();
    ASSERT_EQ(retrato.Trabalhadores.size(), 2u);
    EXPECT_FALSE(retrato.Trabalhadores[0].Iniciado);
    EXPECT_FALSE(retrato.Trabalhadores[1].Iniciado);
    const auto linhas = log.Linhas("TBackupController");
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [](const LinhaLog& l) {
        return l.Texto.ends_with(". Não poderá ser iniciado pois existe outro backup em execução no momento.");
    }));
}

TEST_F(AgendaBackupTest, OneHourNoticeAndDisabledPlanNotice) {
    const auto smtp = LigaAvisos();
    Define("ALERTABKPPARALISADOCICLO", "1");
    banco.Executa("UPDATE BACKUPS SET ALERTAINICIO = 1 WHERE ID = " + std::to_string(plano));
    const int32_t parado = OutroPlano("/erp/parado.fdb", [](TPlanoBackup& p) {
        p.Ativo = false;
        p.Descricao = "Banco Parado";
    });
    const int32_t semAviso = OutroPlano("/erp/sem-aviso.fdb");
    Entrada(plano, Momento(2026, 6, 10), "11:00");
    Entrada(semAviso, Momento(2026, 6, 10), "11:00");
    Entrada(parado, Momento(2026, 6, 10), "10:00");
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 10));
    backup->VerificaFilaBackup();
    Hora(Momento(2026, 6, 10, 10, 0, 50));  // a second tick within the same minute
    backup->VerificaFilaBackup();

    EXPECT_TRUE(Execucoes(parado).empty());
    const auto corpos = CorposRecebidos(*smtp);
    const auto conta = [&](const std::string& pTexto) {
        return std::count_if(corpos.begin(), corpos.end(),
                             [&](const std::string& c) { return c.find(pTexto) != std::string::npos; });
    };
    EXPECT_EQ(conta("O backup Banco da Padaria será iniciado dentro de uma hora, as 11:00"), 1);
    EXPECT_EQ(conta("O backup Banco Parado da empresa "), 1);
    EXPECT_EQ(conta(" agendado para execução às 10:00 não foi executado por estar DESATIVADO."), 1);
    EXPECT_EQ(corpos.size(), 2u);
}

}  // namespace
}  // namespace tv::teste
