// Failures that come back at every tick, over an hour on the fake clock
// (the ticks of its first and last minutes run, the rest passed over): an
// ERP database that cannot be opened (the status tick, every 30 seconds)
// and a schedule entry whose time is not a time (the schedule tick, every
// minute) are each logged when they start, once more an hour later, and
// once when they clear; a plan whose entries all lack a usable time gets
// one Alerta naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"
#include "support/HoraDeTicks.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

class FalhasRepetidasFilaTest : public FilasDeBackup {
protected:
    // Only the plans of the case are active.
    void SoEstesAtivos(const std::vector<int32_t>& pPlanos) {
        std::string lista;
        for (const int32_t id : pPlanos) lista += (lista.empty() ? "" : ", ") + std::to_string(id);
        banco.Executa("UPDATE BACKUPS SET ATIVO = 0 WHERE ID NOT IN (" + lista + ")");
    }
};

TEST_F(FalhasRepetidasFilaTest, AnErpDatabaseThatCannotBeOpenedIsSaidOncePerHour) {
    const std::string ausente = trabalho.Caminho() + "/nao-existe.fdb";
    const auto erp = BancoErp();
    const int32_t id = PlanoDoErp(*erp, [&](TPlanoBackup& p) { p.Origem = ausente; });
    SoEstesAtivos({id});
    CriaControladores();
    const std::string falha = "Ocorreu um erro ao tentar atualizar o status do backup no banco de origem. Motivo: ";
    const std::string voltou = "O status do backup voltou a ser atualizado no banco de origem. Backup ID: " +
                               std::to_string(id) + " Origem: " + erp->Caminho();

    CapturaLog log;
    // 61 minutes, the ticks between the first and last three passed over.
    HoraDeTicks(*relogio, 123, 30s, 6, [&] { backup->AtualizaStatusBackupEmTodosBancosDeOrigem(); });
    const auto linhas = log.Linhas("TBackupBO");
    EXPECT_EQ(Conta(linhas, "ERRO", falha), 2u) << "at the start and an hour later";
    EXPECT_EQ(Conta(linhas, "ERRO", ""), 2u);
    EXPECT_TRUE(log.Linhas("TConexao").empty()) << "the open's failure is in the write-back's own line";

    // Reachable again: one line says so, the status is written.
    banco.Executa("UPDATE BACKUPS SET ORIGEM = '" + erp->Caminho() + "' WHERE ID = " + std::to_string(id));
    CapturaLog depois;
    for (int i = 0; i < 3; ++i) {
        backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
        relogio->Dorme(30s);
    }
    const auto linhasDepois = depois.Linhas("TBackupBO");
    EXPECT_EQ(std::count(linhasDepois.begin(), linhasDepois.end(), LinhaLog{"INFO", "TBackupBO", voltou}), 1);
    EXPECT_EQ(Conta(linhasDepois, "ERRO", ""), 0u);
    EXPECT_EQ(StatusNoErp(*erp), "I:0");

    // A new failure after it cleared is said at once.
    banco.Executa("UPDATE BACKUPS SET ORIGEM = '" + ausente + "' WHERE ID = " + std::to_string(id));
    CapturaLog outra;
    backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
    EXPECT_EQ(Conta(outra.Linhas("TBackupBO"), "ERRO", falha), 1u);
}

TEST_F(FalhasRepetidasFilaTest, AnUnreadableTimeIsSaidOncePerHourAndAPlanWithoutTimesOnce) {
    // 2026-06-10 is a Wednesday: both plans have entries of the day.
    const TDateTime quarta = Momento(2026, 6, 10), quinta = Momento(2026, 6, 11);
    const int32_t ilegivel = Entrada(plano, quarta, "ab:cd");
    const int32_t embranco = OutroPlano("/erp/em-branco.fdb", [](TPlanoBackup& p) { p.Descricao = "Em Branco"; });
    Entrada(embranco, quarta, "");
    Entrada(embranco, quinta, "  ");
    SoEstesAtivos({plano, embranco});
    const std::string descricao = Valor(banco.Conexao(), "SELECT DESCRICAO FROM BACKUPS WHERE ID = " +
                                                             std::to_string(plano));
    const std::string invalido = "Horário inválido \"ab:cd\" no agendamento " + std::to_string(ilegivel) +
                                 " do plano " + std::to_string(plano) + " (" + descricao + "): agendamento ignorado.";
    const auto semHorario = [](const std::string& pDescricao, int32_t pID) {
        return "O backup " + pDescricao + " (ID " + std::to_string(pID) +
               ") não possui nenhum agendamento com horário válido e não será executado.";
    };
    CriaControladores();
    Hora(Momento(2026, 6, 10, 9, 0, 5));

    CapturaLog log;
    // The ticks between the first and last three minutes passed over.
    HoraDeTicks(*relogio, 62, 60s, 3, [&] { backup->VerificaFilaBackup(); });
    const auto doDAO = log.Linhas("TAgendamentoDAO");
    EXPECT_EQ(std::count(doDAO.begin(), doDAO.end(), LinhaLog{"ERRO", "TAgendamentoDAO", invalido}), 2)
        << "at the start and an hour later";
    EXPECT_EQ(doDAO.size(), 2u) << "nothing for the blank entries";
    const auto doControlador = log.Linhas("TBackupController");
    EXPECT_EQ(Conta(doControlador, "ALERTA", ""), 2u);
    EXPECT_EQ(Conta(doControlador, "ALERTA", semHorario("Em Branco", embranco)), 1u);
    EXPECT_EQ(Conta(doControlador, "ALERTA", semHorario(descricao, plano)), 1u);
    EXPECT_TRUE(Execucoes(plano).empty());
    EXPECT_TRUE(Execucoes(embranco).empty());

    // The entry mended: one line for the entry, one for the plan.
    banco.Executa("UPDATE AGENDAMENTOS SET HORARIO = '23:00' WHERE ID = " + std::to_string(ilegivel));
    CapturaLog depois;
    for (int i = 0; i < 3; ++i) {
        backup->VerificaFilaBackup();
        relogio->Dorme(60s);
    }
    EXPECT_EQ(depois.Linhas("TAgendamentoDAO"),
              (std::vector<LinhaLog>{{"INFO", "TAgendamentoDAO",
                                      "Horário do agendamento " + std::to_string(ilegivel) + " do plano " +
                                          std::to_string(plano) + " (" + descricao + ") não está mais inválido."}}));
    const auto controladorDepois = depois.Linhas("TBackupController");
    EXPECT_EQ(Conta(controladorDepois, "ALERTA", ""), 0u);
    EXPECT_EQ(Conta(controladorDepois, "INFO",
                    "O backup " + descricao + " (ID " + std::to_string(plano) +
                        ") voltou a possuir agendamento com horário válido."),
              1u);
}

}  // namespace
}  // namespace tv::teste
