// Runs of this service left unfinished are taken up until they end, not only
// once at start: a recovery whose connection failed when the controllers
// were made runs at the next ticks once the service database is back (on
// both queues), and a run whose save of another attempt was refused stays
// out of the retry queue while its row still shows the backup stage (where
// it would shut the one-backup gate on its own attempt), and is taken up
// again from its row. Each run then ends in a final status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "service/controller/ApoioFilas.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;
using TT = TStatusTransferencia;

class RecuperacaoContinuaTest : public FilasComGbakFalso {
protected:
    RecuperacaoContinuaTest() { PermiteTentativas(plano, 3, 1); }

    // Ticks of both queues at pAgora, each waited for.
    void Ticks(TDateTime pAgora) {
        Hora(pAgora);
        backup->VerificaFilaBackup();
        AguardaTrabalhadores();
        transferencia->VerificaFilaTransferencia();
        AguardaTrabalhadores();
    }
};

TEST_F(RecuperacaoContinuaTest, ARecoveryThatCouldNotConnectAtStartRunsOnceTheDatabaseIsBack) {
    const int32_t noBackup = dados.Execucao(plano, TS::seBackup, TT::stNull);
    Arquivo("pronto.zip", std::string(4000, 'z'), false);
    const int32_t naFila = dados.Execucao(plano, TS::seFilaTransferencia, TT::stAdicionado,
                                          [](TExecucaoBackup& e) { e.NomeArquivo = "pronto.zip"; });
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    Gfix({"-shut", "full", "-force", "0"});
    CriaControladores();  // neither recovery can connect
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    EXPECT_EQ(Execucao(noBackup)->Status, TS::seBackup);
    EXPECT_TRUE(backup->Retrato().Tentativas.empty());
    EXPECT_TRUE(transferencia->Retrato().Tentativas.empty());

    Hora(Momento(2026, 6, 10, 10, 1, 5));
    backup->VerificaFilaBackup();
    transferencia->VerificaFilaTransferencia();
    auto linha = Execucao(noBackup);
    EXPECT_EQ(linha->Status, TS::seAdicionado) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 1);
    EXPECT_EQ(linha->HoraTentativa, "10:03");
    // The transfer recovery ran too: the run waiting in the transfer queue
    // is taken up at once, without an attempt counted.
    EXPECT_EQ(Execucao(naFila)->Tentativa, 0);
    EXPECT_EQ(Execucao(naFila)->HoraTentativa, "10:01");

    Ticks(Momento(2026, 6, 10, 10, 3, 5));
    Ticks(Momento(2026, 6, 10, 10, 4, 5));  // the archive made at 10:03 is sent
    for (const int32_t id : {noBackup, naFila}) {
        linha = Execucao(id);
        EXPECT_EQ(linha->Status, TS::seConcluido) << id << ": " << linha->Observacao;
        EXPECT_EQ(linha->Status_Transf, TT::stConcluido) << id;
    }
    EXPECT_EQ(ExecucoesGbak(), 1);
}

TEST_F(RecuperacaoContinuaTest, ARetryWhoseSaveWasRefusedIsNotQueuedBehindItsOwnRow) {
    // The first attempt's gbak fails (four runs); the next one succeeds.
    setenv("TIDEVAULT_FALSO_GBAK_SAIDA", "banco_ausente,banco_ausente,banco_ausente,banco_ausente,backup", 1);
    // The save of the first run's next attempt (backup stage back to
    // queued) is refused once.
    banco.Executa("CREATE EXCEPTION E_RECUSA_TESTE 'gravação recusada pelo teste'");
    banco.Executa("CREATE SEQUENCE G_RECUSA_TESTE");
    banco.Executa("ALTER SEQUENCE G_RECUSA_TESTE RESTART WITH 1");
    banco.Executa(
        "CREATE TRIGGER T_RECUSA_TESTE FOR BACKUPS_EXECUCAO BEFORE UPDATE AS BEGIN "
        "IF (OLD.STATUS = 2 AND NEW.STATUS = 1 AND GEN_ID(G_RECUSA_TESTE, -1) = 0) THEN "
        "EXCEPTION E_RECUSA_TESTE; END");
    Entrada(plano, Momento(2026, 6, 10), "10:00");
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    ASSERT_EQ(ExecucoesGbak(), 4);
    const auto execucoes = Execucoes(plano);
    ASSERT_EQ(execucoes.size(), 1u);
    const int32_t id = execucoes[0]->ID;
    auto linha = Execucao(id);
    ASSERT_EQ(linha->Status, TS::seBackup) << "the refused save left the row in the backup stage";
    EXPECT_TRUE(backup->Retrato().Tentativas.empty()) << "no retry queued behind its own row";

    // The next tick takes the run up again from its row.
    Hora(Momento(2026, 6, 10, 10, 1, 5));
    backup->VerificaFilaBackup();
    linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seAdicionado) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 1);
    ASSERT_EQ(backup->Retrato().Tentativas.size(), 1u);

    Ticks(Momento(2026, 6, 10, 10, 3, 5));
    Ticks(Momento(2026, 6, 10, 10, 4, 5));
    linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(ExecucoesGbak(), 5);
}

}  // namespace
}  // namespace tv::teste
