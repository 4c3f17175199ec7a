// The service stop while the daily plan report waits for a slow cloud, on a
// real service database with the fake cloud and a real gbak: the stop ends
// gbak and tells the workers before the report has finished, waits for the
// report no longer than its bound, and the report sends nothing after the
// company it was reporting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Funcoes.h"
#include "service/bo/ApoioNuvem.h"
#include "service/cloud/QVXCloudAPI.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasComBanco.h"
#include "support/BancoTeste.h"
#include "support/CapturaLog.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

const std::string Classe = "TVandoroTidevaultService";
const std::string RotaRelatorio = "/api/atualizarBackupsCadastrados";

// Waits in real time, at most pLimite, until pCondicao holds.
template <class F>
bool AguardaAte(F pCondicao, std::chrono::seconds pLimite = 30s) {
    for (const auto fim = std::chrono::steady_clock::now() + pLimite; !pCondicao();) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ParadaDuranteRelatorioTest : public RegrasNuvem {
protected:
    ParadaDuranteRelatorioTest() {
        // The cloud holds the report's reply far longer than the test runs;
        // the client waits as long.
        cloud::TTemposLimiteQVXCloud tempos;
        tempos.Padrao = 10min;
        cloud::TQVXCloudAPI::get().DefineTemposLimite(tempos);
        EscreveArquivo(pasta / "VandoroTidevault.ini", "[SISTEMA]\nDATAVERIFICACAOATIVO=01/01/1999\n");
    }
    ~ParadaDuranteRelatorioTest() override { cloud::TQVXCloudAPI::get().DefineTemposLimite({}); }

    PastaTemporaria pasta;
    TarefasComBanco tarefas;
    std::shared_ptr<RelogioFalso> relogioTimers = std::make_shared<RelogioFalso>(Momento(2026, 6, 10, 14, 30));
};

TEST_F(ParadaDuranteRelatorioTest, GbakEndsAndTheWorkersAreToldBeforeTheReportFinishes) {
    // Two companies to report; the cloud holds the reply to the first.
    const int32_t segunda = EmpresaNaNuvem("22333444000155", "conta-segunda", "senha-segunda");
    dados.Plano("/erp/mercado.fdb", [&](TPlanoBackup& p) { p.EmpresaID = segunda; });
    nuvem.InjetaFalha(RotaRelatorio, Atrasa(10min));

    // A gbak that does not end by itself: it backs the service database up
    // into a FIFO that nobody reads.
    const std::string fifo = trabalho / "BACKUP_PRESO.FBK";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const TParametrosConexao login = LoginTeste();
    TComando comando;
    comando.Argumentos = {"gbak", "-b", "localhost:" + banco.Caminho(), fifo};
    comando.Ambiente = {{"ISC_USER", login.User_Name}, {"ISC_PASSWORD", login.Password}};
    TResultadoExecucao resultado;
    auto gbak = std::async(std::launch::async, [&] {
        return TFuncoes::get()->ExecComandoECapturaSaida(comando, {}, {}, {}, &resultado);
    });
    ASSERT_TRUE(AguardaAte([] { return !TFuncoes::get()->InfoProcessos_ExecComando().empty(); }));

    // Only the backup timer fires: its first event runs the report.
    TIntervalosServico intervalos;
    intervalos.Status.Primeiro = intervalos.Transferencia.Primeiro = 1h;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho(), intervalos, relogioTimers);
    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    ASSERT_TRUE(relogioTimers->AguardaEsperas(1));
    relogioTimers->AvancaSegundos(5);
    ASSERT_TRUE(AguardaAte([&] { return nuvem.Requisicoes(RotaRelatorio).size() == 1; }));
    CapturaLog log;

    std::thread parada([&] { servico.ServiceStop(); });
    // Whatever happens below, the cloud lets the report go before the stop
    // is joined.
    struct Libera {
        ServidorNuvemFalso& Nuvem;
        std::thread& Parada;
        ~Libera() {
            Nuvem.EncerraAtrasos();
            if (Parada.joinable()) Parada.join();
        }
    } libera{nuvem, parada};

    const bool gbakTerminou = gbak.wait_for(30s) == std::future_status::ready;
    const bool relatorioTerminou = tarefas.RelatorioTerminou;
    EXPECT_TRUE(gbakTerminou) << "gbak still runs while the report waits for the cloud";
    EXPECT_FALSE(relatorioTerminou);
    auto passos = tarefas.ParadaAte(2);
    std::sort(passos.begin(), passos.end());
    EXPECT_EQ(passos, (std::vector<std::string>{"processos", "trabalhadores 20000"}));
    EXPECT_FALSE(tarefas.RelatorioTerminou) << "the workers were told only after the report";
    // Without that, the stop ends gbak only once the report is let go.
    if (!gbakTerminou) nuvem.EncerraAtrasos();
    EXPECT_FALSE(gbak.get());
    EXPECT_EQ(resultado.Fim, TFimExecucao::EncerradoPelaParada) << resultado.Motivo;

    // The report still waits: the stop waits for it no longer than its bound
    // on the timers' clock.
    ASSERT_TRUE(relogioTimers->AguardaEsperas(1));
    relogioTimers->AvancaSegundos(10);
    parada.join();
    EXPECT_FALSE(tarefas.RelatorioTerminou);
    const std::vector<LinhaLog> esperadas{
        {"ALERTA", Classe, "O relatório diário dos planos não terminou no tempo de parada do serviço."},
        {"DEBUG", Classe, "O serviço Vandoro Tide Vault foi parado."}};
    EXPECT_EQ(log.Linhas(Classe), esperadas);

    // Once the cloud answers, the report stops before the next company and
    // leaves the day unreported, for the next start.
    nuvem.EncerraAtrasos();
    ASSERT_TRUE(AguardaAte([&] { return tarefas.RelatorioTerminou.load(); }));
    EXPECT_EQ(nuvem.Requisicoes(RotaRelatorio).size(), 1u);
    EXPECT_EQ(LeArquivo(pasta / "VandoroTidevault.ini"), "[SISTEMA]\nDATAVERIFICACAOATIVO=01/01/1999\n");
}

}  // namespace
}  // namespace tv::teste
