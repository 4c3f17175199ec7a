// The status tick: every active plan's summary status in its own ERP
// database, except databases in a backup stage (the desktop program's, as
// the runs table shows it, and those a worker of this process reserved),
// whose attachment check must not see the tick.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "service/controller/ApoioFilas.h"
#include "service/controller/ReservaOrigem.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

using StatusOrigemTest = FilasDeBackup;

TEST_F(StatusOrigemTest, TheStatusDoesNotReachADatabaseInTheBackupStage) {
    const auto livre = BancoErp(), doPrograma = BancoErp(), reservado = BancoErp(), comprimindo = BancoErp();
    const int32_t planoLivre = PlanoDoErp(*livre);
    const int32_t planoDoPrograma = PlanoDoErp(*doPrograma);
    PlanoDoErp(*reservado);
    const int32_t planoComprimindo = PlanoDoErp(*comprimindo);
    dados.Execucao(planoLivre, TS::seConcluido, TT::stConcluido);
    dados.Execucao(planoDoPrograma, TS::seBackup, TT::stNull, [](TExecucaoBackup& e) { e.Backup_Manual = true; });
    dados.Execucao(planoComprimindo, TS::seCompactacao, TT::stNull, [](TExecucaoBackup& e) { e.Backup_Manual = true; });
    CriaControladores();

    {
        TReservasOrigem::TReserva reserva = backup->Reservas().Reserva(" " + reservado->Caminho());
        backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
    }
    EXPECT_EQ(StatusNoErp(*livre), "I:1");
    EXPECT_EQ(StatusNoErp(*doPrograma), "") << "the desktop program is backing it up";
    EXPECT_EQ(StatusNoErp(*reservado), "") << "a worker of this process reserved it";
    EXPECT_EQ(StatusNoErp(*comprimindo), "I:6") << "its database is no longer read";

    backup->AtualizaStatusBackupEmTodosBancosDeOrigem();
    EXPECT_EQ(StatusNoErp(*reservado), "I:0") << "once the reservation ended";
}

}  // namespace
}  // namespace tv::teste
