// The service stop while the start sends a failed update's record to the
// cloud's log and the cloud holds its reply (the token's or the record's),
// on a real service database with the fake cloud: the start ends within
// seconds as the stop's, no Erro line says the record failed, and the hour
// mark of the record is not written, so the next start sends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/SinalParada.h"
#include "service/bo/ApoioNuvem.h"
#include "service/cloud/QVXCloudAPI.h"
#include "service/host/LogFalhaAtualizacao.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasComBanco.h"
#include "support/CapturaLog.h"
#include "support/Contem.h"
#include "support/Momento.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv::teste {
namespace {

using namespace std::chrono_literals;

const std::string OrigemDoInicio = "TVandoroTidevaultService";
const std::string RotaDoRegistro = "/api/registrarLog";
const std::string IniDoRegistro = "[SISTEMA]\nDATAVERIFICACAOATIVO=10/06/2026\n";

struct RespostaRetida {
    const char* Nome;
    const char* Rota;  // the route whose reply the cloud holds
};

void PrintTo(const RespostaRetida& pCaso, std::ostream* pSaida) { *pSaida << pCaso.Nome; }

class ParadaDuranteRegistroTest : public RegrasNuvem, public ::testing::WithParamInterface<RespostaRetida> {
protected:
    ParadaDuranteRegistroTest() {
        // The client waits for a held reply longer than the test runs: with
        // its own bounds a token request deaf to the stop would end by its
        // 5 s time-out and pass for one that heard it.
        cloud::TTemposLimiteQVXCloud tempos;
        tempos.Token = tempos.Padrao = 10min;
        cloud::TQVXCloudAPI::get().DefineTemposLimite(tempos);
        EscreveArquivo(pasta / "VandoroTidevault.ini", IniDoRegistro);
        tarefas.Desatualizado = true;
        // The first start's try and the next start's first try fail.
        tarefas.FalhasAtualizacao = 2;
    }
    ~ParadaDuranteRegistroTest() override { cloud::TQVXCloudAPI::get().DefineTemposLimite({}); }

    PastaTemporaria pasta;
    TarefasComBanco tarefas;
    // The timers, once started, wait on a clock of their own that the test
    // never moves: no tick runs.
    std::shared_ptr<RelogioFalso> relogioTimers = std::make_shared<RelogioFalso>(Momento(2026, 6, 10));
};

TEST_P(ParadaDuranteRegistroTest, AStopWhileTheCloudHoldsTheRecordEndsTheStartAndTheNextStartSendsIt) {
    const RespostaRetida& caso = GetParam();
    // Held for a minute: far longer than a stop may take.
    nuvem.InjetaFalha(caso.Rota, Atrasa(60s));
    TSinalParada parada;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho(), {}, relogioTimers);
    relogio->Limpa();
    CapturaLog log;
    auto inicio = std::async(std::launch::async, [&] { return servico.ServiceStart(&parada); });
    // Whatever happens below, the start is stopped and the cloud lets it go
    // before the test ends.
    struct Libera {
        TSinalParada& Parada;
        ServidorNuvemFalso& Nuvem;
        std::future<TDesfechoInicio>& Inicio;
        ~Libera() {
            Parada.Para();
            Nuvem.EncerraAtrasos();
            if (Inicio.valid()) Inicio.wait();
        }
    } libera{parada, nuvem, inicio};

    ASSERT_TRUE(nuvem.AguardaRequisicoes(caso.Rota, 1, 30s)) << "the held request never came";
    parada.Para();
    const bool terminou = inicio.wait_for(5s) == std::future_status::ready;
    nuvem.EncerraAtrasos();
    EXPECT_TRUE(terminou) << "the start went on for 5 s after the stop";
    const TDesfechoInicio desfecho = inicio.get();
    EXPECT_FALSE(desfecho.Prossegue);
    EXPECT_EQ(desfecho.Codigo, codigo_saida::Normal);

    // The try's failure at Erro, then the stop's lines: nothing says the
    // record failed, no other try is announced.
    std::vector<LinhaLog> esperadas{
        {"DEBUG", OrigemDoInicio, "O serviço Vandoro Tide Vault foi parado."},
        {"DEBUG", OrigemDoInicio, "O sistema do Firebird está em execução."},
        {"DEBUG", OrigemDoInicio, "Verificando arquivo INI 'VandoroTidevault.ini'"},
        {"DEBUG", OrigemDoInicio, "Verificando versão do sistema no banco de dados."},
        {"ERRO", OrigemDoInicio,
         "Erro inesperado durante a atualização automática da base de dados. Motivo: conexão perdida"},
        {"INFO", OrigemDoInicio,
         "A atualização da base de dados foi interrompida pela parada do serviço e será retomada no próximo "
         "início."}};
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(log.Linhas(OrigemDoInicio), esperadas) << log.Texto();
    for (const char* origem : {"TQVXCloudAPI", "TQVXCloudBO"})
        for (const auto& linha : log.Linhas(origem)) EXPECT_NE(linha.Nivel, "ERRO") << origem << ": " << linha.Texto;
    EXPECT_EQ(LeArquivo(pasta / "VandoroTidevault.ini"), IniDoRegistro) << "the record's hour mark was written";
    EXPECT_TRUE(relogio->Pausas().empty());

    // The cloud answering again, the next start's failure goes to it: no
    // record of the hour holds it back. Its next try concludes the update.
    nuvem.LimpaFalhas();
    const size_t antes = Pedidos(RotaDoRegistro);
    TSinalParada outraParada;
    TVandoroTidevaultService proximo(tarefas, pasta.Caminho(), {}, relogioTimers);
    EXPECT_TRUE(proximo.ServiceStart(&outraParada).Prossegue) << log.Texto();
    EXPECT_EQ(Pedidos(RotaDoRegistro), antes + 1);
    EXPECT_TRUE(Contem(LeArquivo(pasta / "VandoroTidevault.ini"), ChaveLogFalhaAtualizacao));
    EXPECT_EQ(relogio->Pausas(), (std::vector<long long>{60000}));
    proximo.ServiceStop();
}

INSTANTIATE_TEST_SUITE_P(Chamadas, ParadaDuranteRegistroTest,
                         ::testing::Values(RespostaRetida{"Token", "/oauth/token"},
                                           RespostaRetida{"Registro", "/api/registrarLog"}),
                         [](const ::testing::TestParamInfo<RespostaRetida>& pInfo) {
                             return std::string(pInfo.param.Nome);
                         });

}  // namespace
}  // namespace tv::teste
