// The service database lost to a backup worker in the middle of its run:
// its attachment killed (as an administrator does, or a server restart),
// or the database down for a while. When the attempt fails meanwhile, its
// row must still end where the run stands (another attempt waiting, or
// failed with its notice), never left in the backup stage, where the
// one-backup gate would wait for it for good.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "service/controller/ApoioFilas.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using TS = TStatusExecucao;

class AnexoPerdidoTest : public FilasComGbakFalso {
protected:
    AnexoPerdidoTest() {
        setenv("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "150", 1);
        setenv("TIDEVAULT_FALSO_GBAK_SAIDA", "banco_ausente", 1);
    }
};

TEST_F(AnexoPerdidoTest, TheRunEndsWhereItStandsAndTheGateDoesNotStayShut) {
    const auto smtp = LigaAvisos();
    struct Caso {
        const char* nome;
        bool bancoFora;   // down until after the attempt failed; else only the attachment killed
        bool tentativas;  // the plan allows another attempt
    };
    const Caso casos[] = {
        {"attachment killed, another attempt", false, true},
        {"attachment killed, no attempt left", false, false},
        {"database down, another attempt", true, true},
        {"database down, no attempt left", true, false},
    };
    int minuto = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::filesystem::remove(registroGbak);
        const size_t avisosAntes = smtp->Mensagens().size();
        const int32_t planoCaso = OutroPlano(std::string("/erp/") + c.nome + ".fdb");
        if (c.tentativas) PermiteTentativas(planoCaso, 3, 1);
        Entrada(planoCaso, Momento(2026, 6, 10), FormatDateTime("hh:nn", Momento(2026, 6, 10, 10, minuto)));
        CriaControladores();
        Hora(Momento(2026, 6, 10, 10, minuto, 5));
        backup->VerificaFilaBackup();

        AguardaGbak(1);  // the worker's run is in its backup stage, gbak running
        if (c.bancoFora) {
            Gfix({"-shut", "full", "-force", "0"});
            // gbak ends and the attempt fails meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            Gfix({"-online"});
        } else {
            banco.Executa("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        }
        ReabreConexaoDoTeste();
        AguardaTrabalhadores();

        const auto execucoes = Execucoes(planoCaso);
        ASSERT_EQ(execucoes.size(), 1u);
        const auto linha = Execucao(execucoes[0]->ID);
        if (c.tentativas) {
            EXPECT_EQ(linha->Status, TS::seAdicionado) << linha->Observacao;
            EXPECT_EQ(linha->Tentativa, 1);
            EXPECT_EQ(smtp->Mensagens().size(), avisosAntes) << "another attempt comes";
            // The attempt starts when it is due: nothing in the backup stage
            // holds the gate.
            const TRetratoFila espera = backup->Retrato();
            ASSERT_EQ(espera.Tentativas.size(), 1u);
            Hora(espera.Tentativas[0].Momento + 5.0 / 86400);
            backup->VerificaFilaBackup();
            const TRetratoFila retrato = backup->Retrato();
            ASSERT_EQ(retrato.Trabalhadores.size(), 1u);
            EXPECT_TRUE(retrato.Trabalhadores[0].Iniciado);
            AguardaTrabalhadores();
        } else {
            EXPECT_EQ(linha->Status, TS::seErro) << linha->Observacao;
            EXPECT_EQ(smtp->Mensagens().size(), avisosAntes + 1) << "the failure notice";
        }
        LiberaControladores();
        EncerraExecucoes();
        minuto += 10;
    }
}

// The stop while the worker waits for the database: the worker ends at
// once and leaves the row where it stands, in the backup stage, for the next
// start's recovery, which gives it its attempt.
TEST_F(AnexoPerdidoTest, AStopDuringTheWaitLeavesTheRowForTheNextStartsRecovery) {
    const int32_t planoCaso = OutroPlano("/erp/parada.fdb");
    PermiteTentativas(planoCaso, 3, 1);
    Entrada(planoCaso, Momento(2026, 6, 10), "10:00");
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    AguardaGbak(1);
    CapturaLog captura;
    Gfix({"-shut", "full", "-force", "0"});
    const auto inicio = std::chrono::steady_clock::now();
    while (captura.Texto().find("Banco de dados do serviço indisponível") == std::string::npos &&
           std::chrono::steady_clock::now() - inicio < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool esperando = captura.Texto().find("Banco de dados do serviço indisponível") != std::string::npos;
    const bool parado = backup->Para(std::chrono::seconds(10));
    Gfix({"-online"});
    ReabreConexaoDoTeste();
    ASSERT_TRUE(esperando) << "the worker waits for the database";
    EXPECT_TRUE(parado) << "the stop ends the wait";

    const auto execucoes = Execucoes(planoCaso);
    ASSERT_EQ(execucoes.size(), 1u);
    EXPECT_EQ(Execucao(execucoes[0]->ID)->Status, TS::seBackup) << "left for the recovery";
    LiberaControladores();
    CriaControladores();
    const auto linha = Execucao(execucoes[0]->ID);
    EXPECT_EQ(linha->Status, TS::seAdicionado) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 1);
    ASSERT_EQ(backup->Retrato().Tentativas.size(), 1u);
}

}  // namespace
}  // namespace tv::teste
