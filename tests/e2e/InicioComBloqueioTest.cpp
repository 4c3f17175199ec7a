// The real program started while an operator's session holds, uncommitted,
// an ALTER of the very column the start-time update changes: the update
// fails within a minute with the server's reason, tries again, and a SIGTERM
// while it waits on the lock again ends the process within seconds; the
// next start, the lock gone, brings the database to the program's version.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/InstalacaoServico.h"
#include "platform/SqlConsulta.h"
#include "support/BancoTeste.h"
#include "support/ColunaDaAtualizacao.h"
#include "support/Contem.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;

const std::string FalhaAtualizacao = "Ocorreram falhas durante a atualização automática da base de dados.";

TEST(InicioComBloqueioTest, ALockHeldAtTheStartIsSaidWithinAMinuteAndTheStopEndsTheWaitAtOnce) {
    InstalacaoServico instalacao;
    const auto banco = instalacao.ConexaoServico();
    const auto dono = instalacao.ConexaoServico();
    RetemColunaDaAtualizacao(*banco, *dono);

    // The service's own lock bound; its pauses between tries 60 times
    // shorter (1 minute: 1 s).
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog(FalhaAtualizacao, 60s)) << instalacao.Log();
    EXPECT_TRUE(Contem(instalacao.Log(), "update conflicts with concurrent update")) << instalacao.Log();

    // The next try, a second later, waits on the lock again (for up to
    // 10 s); the stop comes in the middle of that wait.
    ASSERT_TRUE(instalacao.AguardaNoLog("Nova tentativa de atualização da base de dados em 1 minuto(s).", 10s));
    std::this_thread::sleep_for(4s);
    instalacao.Sinaliza(SIGTERM);
    const auto codigo = instalacao.AguardaFim(5s);
    dono->Rollback();  // the lock goes (and lets a program deaf to the stop go on)
    EXPECT_EQ(codigo, 0) << "still running 5 s after SIGTERM";
    instalacao.AguardaFim(60s);
    const std::string log = instalacao.Log();
    EXPECT_TRUE(Contem(log, "A atualização da base de dados foi interrompida pela parada do serviço e será retomada "
                            "no próximo início."))
        << log;
    EXPECT_EQ(Ocorrencias(log, FalhaAtualizacao), 1u) << "the interrupted try is no failure";
    const auto linhas = instalacao.LinhasLog();
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_TRUE(Contem(linhas[linhas.size() - 2], "O serviço Vandoro Tide Vault foi parado.")) << log;

    // The next start takes the update up and concludes it.
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 60s)) << instalacao.Log();
    EXPECT_EQ(Valor(*banco, "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'"), "v.29.07ze0");
    EXPECT_EQ(DominioDaColunaDaAtualizacao(*banco), "VARCHAR500");
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0);
    banco->Close();
    dono->Close();
}

}  // namespace
}  // namespace tv::teste::e2e
