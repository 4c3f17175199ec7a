// A start-time update that meets another attachment's lock: an operator's
// session altered the very column the update changes and has not committed.
// The update waits for the lock a bounded time only, fails the try with the
// server's reason, and concludes in the same process once the lock goes; a
// stop while it waits ends the start at once, and the next start takes the
// update up. The real schema updater on the shared connection of a real
// service database; the lock held by a connection of the test; the pauses
// between tries on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/GlobalVAR.h"
#include "platform/SinalParada.h"
#include "schema/AtualizadorBD.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasDoAtualizador.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/ColunaDaAtualizacao.h"
#include "support/Contem.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioComPausas.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

const std::string InicioFalha =
    "Ocorreram falhas durante a atualização automática da base de dados. Em caso de dúvidas, entre em contato com o "
    "suporte técnico. Motivo: ";

class AtualizacaoBloqueadaTest : public ::testing::Test {
protected:
    AtualizacaoBloqueadaTest() {
        EscreveArquivo(pasta / "VandoroTidevault.ini", "[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n");
        RetemColunaDaAtualizacao(banco.Conexao(), *dono);
        fabrica.emplace(banco.Caminho());
    }

    // The operator's session ends its transaction: the lock goes.
    void LiberaBloqueio() {
        if (dono->InTransaction()) dono->Rollback();
    }
    std::string Versao() {
        return Valor(banco.Conexao(), "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'");
    }
    // The lock bound (seconds) of the first transaction with one (-1: none)
    // seen within pLimite in an attachment other than the test's two; ""
    // when none was. (The server's monitoring leaves out an attachment while
    // it waits on a lock: the update's earlier transactions are what it
    // shows.)
    std::string EsperaDoServico(std::chrono::milliseconds pLimite) {
        const std::string dela = Valor(*dono, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        const auto fim = std::chrono::steady_clock::now() + pLimite;
        do {
            const std::string espera =
                Valor(banco.Conexao(), "SELECT FIRST 1 MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE "
                                       "MON$LOCK_TIMEOUT <> -1 AND MON$ATTACHMENT_ID NOT IN (CURRENT_CONNECTION, " +
                                           dela + ")");
            if (espera != "<nenhuma linha>") return espera;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < fim);
        return "";
    }

    GuardaRelogioComPausas relogio{Momento(2026, 6, 10, 10, 0, 0)};
    // The timers, once started, wait on a clock of their own that the test
    // never moves: no tick runs.
    std::shared_ptr<RelogioFalso> relogioTimers = std::make_shared<RelogioFalso>(Momento(2026, 6, 10));
    PastaTemporaria pasta;
    BancoServico banco;
    std::unique_ptr<TSQLConnection> dono = banco.NovaConexao();
    std::optional<FabricaApontada> fabrica;
};

TEST_F(AtualizacaoBloqueadaTest, TheTryFailsWithTheServersReasonAndTheUpdateConcludesInProcessOnceTheLockGoes) {
    TarefasDoAtualizador tarefas(1s);
    TSinalParada parada;
    std::promise<void> primeiraFalha;
    std::promise<void> liberado;
    std::shared_future<void> aposLiberar = liberado.get_future().share();
    int falhas = 0;
    tarefas.AposAtualizacao = [&](const std::optional<std::string>& pErros) {
        if (!pErros) return;
        if (++falhas == 1) {
            primeiraFalha.set_value();
            aposLiberar.wait();
        } else {
            parada.Para();  // a try after the lock went that still failed ends the start
        }
    };
    TVandoroTidevaultService servico(tarefas, pasta.Caminho(), {}, relogioTimers);
    CapturaLog log;

    auto inicio = std::async(std::launch::async, [&] { return servico.ServiceStart(&parada); });
    const bool falhouEmUmMinuto = primeiraFalha.get_future().wait_for(60s) == std::future_status::ready;
    LiberaBloqueio();  // (a wait without end would end too)
    liberado.set_value();
    EXPECT_TRUE(falhouEmUmMinuto) << "the first try still waited after a minute";
    ASSERT_EQ(inicio.wait_for(60s), std::future_status::ready);
    const TDesfechoInicio desfecho = inicio.get();

    EXPECT_TRUE(desfecho.Prossegue) << "tries after the lock went that failed: " << falhas - 1;
    EXPECT_EQ(tarefas.Atualizacoes, 2);
    EXPECT_EQ(relogio->Pausas(), (std::vector<long long>{60000}));
    EXPECT_EQ(Versao(), VersaoSistema);
    EXPECT_EQ(DominioDaColunaDaAtualizacao(banco.Conexao()), "VARCHAR500");

    // The failed try said why at Erro: the server's text naming the
    // conflict on DESTINOS, as the cloud's log got it.
    const auto linhas = log.Linhas(ClasseDoServico);
    const auto falha = std::find_if(linhas.begin(), linhas.end(), [](const LinhaLog& l) {
        return l.Nivel == "ERRO" && l.Texto.starts_with(InicioFalha);
    });
    ASSERT_NE(falha, linhas.end()) << log.Texto();
    const std::string motivo = falha->Texto.substr(InicioFalha.size());
    EXPECT_TRUE(Contem(motivo, "DESTINOS")) << motivo;
    EXPECT_TRUE(Contem(motivo, "update conflicts with concurrent update")) << motivo;
    ASSERT_EQ(tarefas.LogsNuvem.size(), 1u);
    EXPECT_TRUE(tarefas.LogsNuvem[0].second.ends_with(motivo)) << tarefas.LogsNuvem[0].second;
    const LinhaLog concluida{"INFO", ClasseDoServico,
                             "Atualização da base de dados concluída com sucesso. \rO serviço será reiniciado."};
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), concluida), 1) << log.Texto();
    servico.ServiceStop();
}

TEST_F(AtualizacaoBloqueadaTest, AStopWhileTheUpdateWaitsEndsTheStartAtOnceAndTheNextStartTakesTheUpdateUp) {
    TarefasDoAtualizador tarefas;  // the service's own bound
    TSinalParada parada;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho(), {}, relogioTimers);
    CapturaLog log;

    auto inicio = std::async(std::launch::async, [&] { return servico.ServiceStart(&parada); });
    const std::string espera = EsperaDoServico(20s);
    // By then the update, a second at most from its ALTER of DESTINOS,
    // waits there; with the service's bound it would wait 10 s.
    std::this_thread::sleep_for(3s);
    parada.Para();
    const bool terminou = inicio.wait_for(5s) == std::future_status::ready;
    if (!terminou) LiberaBloqueio();  // so that a start deaf to the stop ends
    EXPECT_EQ(espera, "10") << "the service's transactions wait this many seconds for a lock";
    ASSERT_TRUE(terminou) << "the start went on for 5 s after the stop";
    // What ended the wait was the stop: the server cancelled the ALTER.
    const std::string erros = TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
    EXPECT_TRUE(Contem(erros, "DESTINOS") && Contem(erros, "operation was cancelled")) << erros;
    const TDesfechoInicio desfecho = inicio.get();
    EXPECT_FALSE(desfecho.Prossegue);
    EXPECT_EQ(desfecho.Codigo, codigo_saida::Normal);

    // Said as the stop's, not as a failure: no Erro, no cloud record, no
    // pause, no second try.
    const auto linhas = log.Linhas(ClasseDoServico);
    const LinhaLog interrompida{"INFO", ClasseDoServico,
                                "A atualização da base de dados foi interrompida pela parada do serviço e será "
                                "retomada no próximo início."};
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), interrompida), 1) << log.Texto();
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(), [](const LinhaLog& l) { return l.Nivel == "ERRO"; }), 0)
        << log.Texto();
    EXPECT_TRUE(tarefas.LogsNuvem.empty());
    EXPECT_TRUE(relogio->Pausas().empty());
    EXPECT_EQ(tarefas.Atualizacoes, 1);
    EXPECT_NE(Versao(), VersaoSistema);

    // The lock gone, the next start (the same process's shared connection)
    // brings the database to the program's version.
    LiberaBloqueio();
    TSinalParada outraParada;
    TVandoroTidevaultService proximo(tarefas, pasta.Caminho(), {}, relogioTimers);
    EXPECT_TRUE(proximo.ServiceStart(&outraParada).Prossegue) << log.Texto();
    EXPECT_EQ(Versao(), VersaoSistema);
    EXPECT_EQ(DominioDaColunaDaAtualizacao(banco.Conexao()), "VARCHAR500");
    proximo.ServiceStop();
}

}  // namespace
}  // namespace tv::teste
