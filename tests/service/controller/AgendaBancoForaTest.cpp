// The schedule tick with the service database down (gfix -shut on the test's
// copy), also from the middle of a tick: an entry due while its check could
// not run is made a run once the database answers, once; a tick that made a
// run and then lost the database does not make it again. While the database
// stays down, every line the ticks log for it (the failed open, each check
// that could not run) is said when it starts, once an hour, and when it
// clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "foundation/Conexao.h"
#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"
#include "support/Contem.h"
#include "support/HoraDeTicks.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

// A run that gets a worker backs up with the fake gbak.
class AgendaBancoForaTest : public FilasComGbakFalso {};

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

// The tick across midnight reads the old day and makes the run of 23:59;
// the database goes down while the cloud holds the answer to that run's
// mirror, so the tick fails before it reads the new day. The next tick
// covers both days again: the new day's entry is made, the run of 23:59 is
// not made twice.
TEST_F(AgendaBancoForaTest, ATickThatFailsMidwayMakesNoRunTwice) {
    const int32_t outro = OutroPlano("/erp/outro.fdb");
    const int32_t antes = Entrada(plano, Momento(2026, 6, 10), "23:59");
    const int32_t depois = Entrada(outro, Momento(2026, 6, 11), "00:00");
    CriaControladores();
    Tick(Momento(2026, 6, 10, 23, 58, 30));

    nuvem.InjetaFalha("/api/registrarLog", Atrasa(10min));
    Hora(Momento(2026, 6, 11, 0, 0, 10));
    CapturaLog log;  // the new day's file
    {
        std::jthread tick([&] { backup->VerificaFilaBackup(); });
        // Whatever happens below, the cloud answers before the tick is joined.
        struct Libera {
            ServidorNuvemFalso& Nuvem;
            ~Libera() { Nuvem.EncerraAtrasos(); }
        } libera{nuvem};
        nuvem.AguardaRequisicoes("/api/registrarLog", 1, 30s);
        ASSERT_EQ(nuvem.Requisicoes("/api/registrarLog").size(), 1u) << "the mirror of the run of 23:59";
        Gfix({"-shut", "full", "-force", "0"});
    }
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    EXPECT_EQ(Conta(log.Linhas("TBackupController"), "ERRO", "Erro ao verificar agenda: "), 1u) << log.Texto();
    ASSERT_EQ(Execucoes(plano).size(), 1u) << "the old day was read before the database went";
    EXPECT_TRUE(Execucoes(outro).empty()) << "the new day could not be read";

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

// The service started while its database is shut: the controllers are made
// (each runs its recovery) and the ticks run over an hour, status every 30
// seconds, schedule and transfer every minute (the ticks of the hour's first
// and last minutes run, the rest passed over on the clock). Every line the
// outage makes a tick log (the factory's failed open, and each check that
// could not run) is logged when it starts and an hour later, not at every
// tick; once the database is back, each says once at Info that it cleared.
TEST_F(AgendaBancoForaTest, EveryLineOfAnOutageIsSaidOnceAnHourAndOnceWhenItClears) {
    const std::string servico = TConexao::get().CaminhoBD();
    const struct {
        std::string Classe;
        std::string Falha;   // the start of its Erro line
        std::string Voltou;  // its Info line once the database is back
    } casos[] = {
        {"TConexao", "Ocorreu um erro ao ao tentar comunicar com o banco de dados.\r\nMotivo: ",
         "A comunicação com o banco de dados " + servico + " voltou a ser estabelecida."},
        {"TBackupController", "Erro ao verificar backups não concluídos: ",
         "Os backups não concluídos voltaram a ser verificados."},
        {"TBackupController", "Erro ao verificar backups manuais interrompidos: ",
         "Os backups manuais interrompidos voltaram a ser verificados."},
        {"TBackupController", "Erro ao verificar agenda: ", "A agenda voltou a ser verificada."},
        {"TBackupController", "Erro ao atualizar status backup no bando de origem. Motivo: ",
         "O status dos backups voltou a ser atualizado."},
        {"TTransfController", "Erro ao verificar transferências não concluídas: ",
         "As transferências não concluídas voltaram a ser verificadas."},
    };
    const auto Ticks = [&] {
        backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
        relogio->Dorme(30s);
        backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
        backup->VerificaFilaBackup();
        transferencia->VerificaFilaTransferencia();
    };
    const auto ErrosNoTexto = [](const std::string& pTexto) { return Ocorrencias(pTexto, " ERRO   : ["); };

    // No plan is active: no ERP database is written once the status tick reads again.
    banco.Executa("UPDATE BACKUPS SET ATIVO = 0");
    CapturaLog log;
    Gfix({"-shut", "full", "-force", "0"});
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    CriaControladores();
    HoraDeTicks(*relogio, 61, 60s, 3, [&] {
        relogio->Dorme(30s);
        Ticks();
    });
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    for (const auto& caso : casos)
        EXPECT_EQ(Conta(log.Linhas(caso.Classe), "ERRO", caso.Falha), 2u) << caso.Falha << "\n" << log.Texto();
    EXPECT_EQ(ErrosNoTexto(log.Texto()), 2 * std::size(casos)) << "no other Erro line: " << log.Texto();

    CapturaLog depois;
    relogio->Dorme(30s);
    Ticks();
    Ticks();
    for (const auto& caso : casos) {
        const auto linhas = depois.Linhas(caso.Classe);
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(), LinhaLog{"INFO", caso.Classe, caso.Voltou}), 1)
            << caso.Voltou << "\n" << depois.Texto();
    }
    EXPECT_EQ(ErrosNoTexto(depois.Texto()), 0u) << depois.Texto();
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
