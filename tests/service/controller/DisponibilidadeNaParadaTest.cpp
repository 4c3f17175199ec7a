// The backup worker first asks the cloud whether it answers (the company's
// status). With that reply held for a minute, the stop ends the worker
// within seconds; its run waits for the next start with the stop's text and
// its attempts as they were, said at Info only, no notice. The next start
// takes it up at once, and the run, made once for its entry, goes through
// its backup and transfer in its first attempt, registered once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "service/controller/ApoioFilas.h"
#include "service/controller/TextosFila.h"
#include "support/CapturaLog.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;
using TS = TStatusExecucao;

class DisponibilidadeNaParadaTest : public FilasComGbakFalso {};

TEST_F(DisponibilidadeNaParadaTest, TheStopEndsTheWorkerWhileTheCloudHoldsItsStatus) {
    const auto smtp = LigaAvisos();
    const int32_t entrada = Entrada(plano, Momento(2026, 6, 10), "10:00");
    PermiteTentativas(plano, 1, 30);
    FalhaInjetada retida = Responde(503);
    retida.Atraso = 60s;
    nuvem.InjetaFalha("/api/consultarStatus", retida);
    CriaControladores();
    Hora(Momento(2026, 6, 10, 10, 0, 5));
    backup->VerificaFilaBackup();
    ASSERT_TRUE(nuvem.AguardaRequisicoes("/api/consultarStatus", 1, 30s)) << "the worker never asked";
    {
        CapturaLog log;
        backup->SolicitaParada();
        const bool terminou = backup->AguardaTrabalhadores(5s);
        nuvem.EncerraAtrasos();
        nuvem.LimpaFalhas();
        LiberaControladores();
        EXPECT_TRUE(terminou) << "the worker still waited for the cloud";
        const auto trabalhador = log.Linhas("TBackupThread");
        EXPECT_EQ(std::count(trabalhador.begin(), trabalhador.end(),
                             LinhaLog{"INFO", "TBackupThread",
                                      IdsBackup(plano, entrada) + ". " + TextoBackupInterrompido}),
                  1)
            << log.Texto();
        for (const char* origem : {"TBackupThread", "TBackupController", "TQVXCloudAPI", "TQVXCloudBO", "TProcessosBO"})
            for (const auto& linha : log.Linhas(origem))
                EXPECT_NE(linha.Nivel, "ERRO") << origem << ": " << linha.Texto;
    }
    ASSERT_EQ(Execucoes(plano).size(), 1u);
    const int32_t id = Execucoes(plano)[0]->ID;
    auto linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seAdicionado) << linha->Observacao;
    EXPECT_EQ(linha->Observacao, TextoBackupInterrompido);
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_TRUE(smtp->Mensagens().empty()) << "a stop is no failure";

    // The next start takes it up at once, and it goes through in its first
    // attempt: the one run of its entry, registered once.
    Hora(Momento(2026, 6, 10, 10, 2, 5));
    CriaControladores();
    linha = Execucao(id);
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(linha->HoraTentativa, "10:02") << "no retry pause";
    backup->VerificaFilaBackup();
    AguardaTrabalhadores();
    transferencia->VerificaFilaTransferencia();
    AguardaTrabalhadores();
    ASSERT_EQ(Execucoes(plano).size(), 1u) << "the entry's run made again";
    linha = Execucao(id);
    EXPECT_EQ(linha->Status, TS::seConcluido) << linha->Observacao;
    EXPECT_EQ(linha->Tentativa, 0);
    EXPECT_EQ(RegistrosNaNuvem(linha->NomeArquivo), 1u);
}

}  // namespace
}  // namespace tv::teste
