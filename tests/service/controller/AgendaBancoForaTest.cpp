// The schedule tick with the service database down (gfix -shut on the test's
// copy) or failing midway: an entry due while its check could not run is
// made a run once the database answers, once; a tick that made a run and
// then failed does not make it again. While the database stays down, the
// failure of the whole schedule and status ticks is said when it starts,
// once an hour, and when it clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "data/dao/FeriadoDAO.h"
#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"
#include "support/HoraDeTicks.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

// A run that gets a worker backs up with the fake gbak.
class AgendaBancoForaTest : public FilasComGbakFalso {
protected:
    void Tick(TDateTime pAgora) {
        Hora(pAgora);
        backup->VerificaFilaBackup();
    }
};

TEST_F(AgendaBancoForaTest, AnEntryDueWhileTheDatabaseIsDownRunsOnceItIsBack) {
    const int32_t entrada = Entrada(plano, Momento(2026, 6, 10), "10:01");
    CriaControladores();
    Tick(Momento(2026, 6, 10, 10, 0, 5));

    CapturaLog log;
    Gfix({"-shut", "full", "-force", "0"});
    Tick(Momento(2026, 6, 10, 10, 1, 5));
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    EXPECT_NE(log.Texto().find("Erro ao verificar agenda: "), std::string::npos);
    EXPECT_TRUE(Execucoes(plano).empty());

    Tick(Momento(2026, 6, 10, 10, 2, 5));
    Tick(Momento(2026, 6, 10, 10, 3, 5));
    Tick(Momento(2026, 6, 10, 10, 4, 5));
    const auto execucoes = Execucoes(plano);
    ASSERT_EQ(execucoes.size(), 1u) << "the entry of 10:01 makes one run";
    EXPECT_EQ(execucoes[0]->ID_Agendamento, entrada);
    EXPECT_EQ(FormatDateTime("hh:nn:ss", execucoes[0]->Inicio), "10:02:05");
    AguardaTrabalhadores();
}

// The tick across midnight reads the old day, makes the run of 23:59, and
// fails on the new day (its holiday row cannot be read). The next tick
// covers both days again: the new day's entry is made, the run of 23:59 is
// not made twice.
TEST_F(AgendaBancoForaTest, ATickThatFailsMidwayMakesNoRunTwice) {
    const int32_t outro = OutroPlano("/erp/outro.fdb");
    const int32_t antes = Entrada(plano, Momento(2026, 6, 10), "23:59");
    const int32_t depois = Entrada(outro, Momento(2026, 6, 11), "00:00");
    Define("PERMITE_BKP_FERIADO", "1");
    TFeriado feriado("Feriado", Momento(2026, 6, 11));
    TFeriadoDAO(&banco.Conexao()).Insere(feriado, "");
    banco.Executa("ALTER TABLE FERIADOS ADD FALHA_TESTE COMPUTED BY (1 / 0)");
    CriaControladores();

    Tick(Momento(2026, 6, 10, 23, 58, 30));
    Tick(Momento(2026, 6, 11, 0, 0, 10));
    ASSERT_EQ(Execucoes(plano).size(), 1u) << "the old day was read before the failure";
    EXPECT_TRUE(Execucoes(outro).empty()) << "the new day could not be read";

    banco.Executa("DELETE FROM FERIADOS");
    Tick(Momento(2026, 6, 11, 0, 1, 10));
    Tick(Momento(2026, 6, 11, 0, 2, 10));
    const auto doPlano = Execucoes(plano);
    const auto doOutro = Execucoes(outro);
    ASSERT_EQ(doPlano.size(), 1u) << "no run made twice";
    EXPECT_EQ(doPlano[0]->ID_Agendamento, antes);
    ASSERT_EQ(doOutro.size(), 1u) << "the entry the failed tick left is made";
    EXPECT_EQ(doOutro[0]->ID_Agendamento, depois);
    AguardaTrabalhadores();
}

// Schedule ticks (every minute) and status ticks (every 30 seconds) over an
// hour with the service database shut, the ticks of the hour's first and
// last minutes run and the rest passed over on the clock: each tick's
// failure is logged at the start and an hour later, not at every tick; once
// the database is back, one line each says so.
TEST_F(AgendaBancoForaTest, AWholeTickThatKeepsFailingIsSaidOnceAnHourAndWhenItClears) {
    CriaControladores();
    Tick(Momento(2026, 6, 10, 10, 0, 5));
    const std::string agenda = "Erro ao verificar agenda: ";
    const std::string status = "Erro ao atualizar status backup no bando de origem. Motivo: ";

    CapturaLog log;
    Gfix({"-shut", "full", "-force", "0"});
    HoraDeTicks(*relogio, 61, 60s, 3, [&] {
        relogio->Dorme(30s);
        backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
        relogio->Dorme(30s);
        backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
        backup->VerificaFilaBackup();
    });
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    const auto linhas = log.Linhas("TBackupController");
    EXPECT_EQ(Conta(linhas, "ERRO", agenda), 2u) << log.Texto();
    EXPECT_EQ(Conta(linhas, "ERRO", status), 2u) << log.Texto();

    CapturaLog depois;
    relogio->Dorme(30s);
    backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
    backup->VerificaFilaBackup();
    backup->VerificaFilaBackup();
    const auto linhasDepois = depois.Linhas("TBackupController");
    EXPECT_EQ(std::count(linhasDepois.begin(), linhasDepois.end(),
                         LinhaLog{"INFO", "TBackupController", "A agenda voltou a ser verificada."}),
              1)
        << depois.Texto();
    EXPECT_EQ(std::count(linhasDepois.begin(), linhasDepois.end(),
                         LinhaLog{"INFO", "TBackupController", "O status dos backups voltou a ser atualizado."}),
              1)
        << depois.Texto();
    EXPECT_EQ(Conta(linhasDepois, "ERRO", ""), 0u) << depois.Texto();

    // A new failure after it cleared is said at once.
    Gfix({"-shut", "full", "-force", "0"});
    CapturaLog outra;
    backup->VerificaFilaBackup();
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    EXPECT_EQ(Conta(outra.Linhas("TBackupController"), "ERRO", agenda), 1u) << outra.Texto();
    AguardaTrabalhadores();
}

}  // namespace
}  // namespace tv::teste
