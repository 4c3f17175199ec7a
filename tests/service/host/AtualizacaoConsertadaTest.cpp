// A start-time update that the service database refuses, mended while the
// service waits to try again: a DDL trigger an administrator put there
// refuses the ALTER TABLE the update needs, and is dropped after the first
// failure. The next try, in the same process, brings the database to the
// program's version; the failed try logged its reason at Erro. The real
// schema updater on the shared connection of a real service database; the
// pauses on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/GlobalVAR.h"
#include "platform/SinalParada.h"
#include "schema/AtualizadorBD.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasDoAtualizador.h"
#include "support/ApoioDados.h"
#include "support/BancoServico.h"
#include "support/CapturaLog.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioComPausas.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

const std::string InicioObservacaoNuvem =
    "O processo de atualização automática não foi finalizado corretamente, pois ocorreram falhas durante a "
    "atualização automática da base de dados. Motivo: ";

class AtualizacaoConsertadaTest : public ::testing::Test {
protected:
    AtualizacaoConsertadaTest() {
        EscreveArquivo(pasta / "VandoroTidevault.ini", "[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n");
        // A database one field behind the program, guarded by the trigger.
        banco.Executa("DELETE FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'");
        banco.Executa("ALTER TABLE DESTINOS DROP DIRETORIOFTP");
        banco.Executa("CREATE EXCEPTION E_ALTERACAO_RECUSADA 'Alteracao de DESTINOS recusada pelo administrador'");
        banco.Executa(
            "CREATE TRIGGER TR_RECUSA_DESTINOS ACTIVE BEFORE ALTER TABLE POSITION 0 AS BEGIN "
            "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'DESTINOS') THEN EXCEPTION E_ALTERACAO_RECUSADA; "
            "END");
        // The service's shared connection is attached with the trigger in place.
        fabrica.emplace(banco.Caminho());
    }

    GuardaRelogioComPausas relogio{Momento(2026, 6, 10, 10, 0, 0)};
    // The timers, once started, wait on a clock of their own that the test
    // never moves: no tick runs.
    std::shared_ptr<RelogioFalso> relogioTimers = std::make_shared<RelogioFalso>(Momento(2026, 6, 10));
    PastaTemporaria pasta;
    BancoServico banco;
    std::optional<FabricaApontada> fabrica;
    TarefasDoAtualizador tarefas;
};

TEST_F(AtualizacaoConsertadaTest, TheTryAfterTheMendSucceedsInTheSameProcessAndTheFailureSaidWhy) {
    // Mended after the first failure; a try that still fails after the mend
    // ends the start, as a stop during the pause would.
    TSinalParada parada;
    int falhas = 0;
    tarefas.AposAtualizacao = [&](const std::optional<std::string>& pErros) {
        if (!pErros) return;
        if (++falhas == 1) {
            banco.Executa("DROP TRIGGER TR_RECUSA_DESTINOS");
            banco.Executa("DROP EXCEPTION E_ALTERACAO_RECUSADA");
        } else {
            parada.Para();
        }
    };
    TVandoroTidevaultService servico(tarefas, pasta.Caminho(), {}, relogioTimers);
    CapturaLog log;

    const TDesfechoInicio desfecho = servico.ServiceStart(&parada);

    EXPECT_TRUE(desfecho.Prossegue) << "tries after the mend that failed: " << falhas - 1;
    EXPECT_EQ(tarefas.Atualizacoes, 2);
    EXPECT_EQ(relogio->Pausas(), (std::vector<long long>{60000}));
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'"),
              VersaoSistema);
    EXPECT_EQ(Valor(banco.Conexao(), "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                     "'DESTINOS' AND RDB$FIELD_NAME = 'DIRETORIOFTP'"),
              "1");
    // The successful try validated the structure once: the failed try's
    // error flag did not count against it.
    const std::string informacoes = TAtualizadorBDService::RetornaMsgInfoEmSegundoPlano();
    size_t validacoes = 0;
    for (size_t p = 0; (p = informacoes.find("Validando Estrutura: DESTINOS ", p)) != std::string::npos; ++p)
        ++validacoes;
    EXPECT_EQ(validacoes, 1u);

    // The failure's reason, as the cloud's log got it, is in the local log at
    // Erro, and names what refused the update.
    ASSERT_EQ(tarefas.LogsNuvem.size(), 1u);
    ASSERT_TRUE(tarefas.LogsNuvem[0].second.starts_with(InicioObservacaoNuvem)) << tarefas.LogsNuvem[0].second;
    const std::string motivo = tarefas.LogsNuvem[0].second.substr(InicioObservacaoNuvem.size());
    EXPECT_NE(motivo.find("E_ALTERACAO_RECUSADA"), std::string::npos) << motivo;
    const LinhaLog falha{"ERRO", ClasseDoServico,
                         "Ocorreram falhas durante a atualização automática da base de dados. Em caso de dúvidas, "
                         "entre em contato com o suporte técnico. Motivo: " +
                             motivo};
    const auto linhas = log.Linhas(ClasseDoServico);
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), falha), 1) << log.Texto();
    const LinhaLog concluida{"INFO", ClasseDoServico,
                             "Atualização da base de dados concluída com sucesso. \rO serviço será reiniciado."};
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), concluida), 1) << log.Texto();
    servico.ServiceStop();
}

}  // namespace
}  // namespace tv::teste
