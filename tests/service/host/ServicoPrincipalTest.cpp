// The service host under a fake clock: the start's checks and its update of
// the service database, the three timers and the daily report on the timer
// thread, and the orderly stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DateTime.h"
#include "platform/SinalParada.h"
#include "platform/Texto.h"
#include "service/host/CodigosSaida.h"
#include "service/host/ServicoPrincipal.h"
#include "service/host/TarefasFalsas.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::LinhaLog;
using teste::TarefasFalsas;

const TDateTime Agora = EncodeDateTime(2024, 5, 10, 8, 0, 0, 0);
const std::string Classe = "TVandoroTidevaultService";

// Moves the fake clock from one awaited moment to the next, up to pFim,
// letting the timer thread fire its events and wait again each time. The
// ticks run on threads of their own: before the next move, it waits until
// the records that pEsperados holds up to that moment were made, so each
// tick records the moment its event fired.
void AvancaAte(const teste::RelogioFalso& pRelogio, TInstante pFim, TarefasFalsas* pTarefas = nullptr,
               const std::vector<TarefasFalsas::Registro>& pEsperados = {}) {
    for (;;) {
        ASSERT_TRUE(pRelogio.AguardaEsperas(1));
        if (pTarefas) {
            const auto agora = pRelogio.Continuo();
            pTarefas->Registros(std::count_if(pEsperados.begin(), pEsperados.end(),
                                              [&](const auto& r) { return r.Momento <= agora; }));
        }
        const auto proximo = pRelogio.ProximoDespertar();
        if (!proximo || *proximo > pFim) return;
        pRelogio.Avanca(*proximo - pRelogio.Continuo());
    }
}

class ServicoPrincipalTest : public ::testing::Test {
protected:
    void EscreveIni(const std::string& pDia) {
        teste::EscreveArquivo(pasta / "VandoroTidevault.ini", "[SISTEMA]\nDATAVERIFICACAOATIVO=" + pDia + "\n");
    }

    teste::GuardaRelogio relogio{Agora};
    teste::PastaTemporaria pasta;
    TarefasFalsas tarefas;
};

struct CasoTimers {
    const char* Nome;
    std::string DiaIni;
    std::chrono::milliseconds DuracaoRelatorio;
    int Ate;  // seconds after the start
    std::vector<std::pair<int, std::string>> Esperados;
};

class TimersDoServicoTest : public ServicoPrincipalTest, public ::testing::WithParamInterface<CasoTimers> {};

TEST_P(TimersDoServicoTest, DisparamNosPrimeirosIntervalosDepoisNosPeriodosSemSeAcumular) {
    const CasoTimers& caso = GetParam();
    EscreveIni(caso.DiaIni);
    tarefas.DuracaoRelatorio = caso.DuracaoRelatorio;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    const TInstante inicio = relogio->Continuo();

    std::vector<TarefasFalsas::Registro> esperados;
    for (const auto& [segundos, nome] : caso.Esperados)
        esperados.push_back({nome, inicio + std::chrono::seconds(segundos)});
    std::sort(esperados.begin(), esperados.end());

    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    AvancaAte(*relogio, inicio + std::chrono::seconds(caso.Ate), &tarefas, esperados);

    const auto registros = tarefas.Registros(esperados.size());
    ASSERT_EQ(registros.size(), esperados.size());
    for (size_t i = 0; i < esperados.size(); ++i) {
        EXPECT_EQ(registros[i].Nome, esperados[i].Nome) << i;
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(registros[i].Momento - inicio).count(),
                  std::chrono::duration_cast<std::chrono::seconds>(esperados[i].Momento - inicio).count())
            << esperados[i].Nome << " #" << i;
    }

    servico.ServiceStop();
    relogio->AvancaSegundos(600);
    // A timer still running would fire within milliseconds of the clock's
    // move; a second of real time is ample to see it.
    EXPECT_EQ(tarefas.Registros(esperados.size() + 1, 1s).size(), esperados.size()) << "an event fired after the stop";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TimersDoServicoTest,
    ::testing::Values(
        // Today's report already made: 2/5/5 s, then 30/60/60 s.
        CasoTimers{"SemRelatorio",
                   "10/05/2024",
                   0ms,
                   130,
                   {{2, "status"},
                    {5, "backup"},
                    {5, "transferencia"},
                    {32, "status"},
                    {62, "status"},
                    {65, "backup"},
                    {65, "transferencia"},
                    {92, "status"},
                    {122, "status"},
                    {125, "backup"},
                    {125, "transferencia"}}},
        // The first backup event reports the plans for 90 s on the timer
        // thread: the transfer event due at 5 s and the status events due at
        // 32, 62 and 92 s fire once each when it ends; then every timer keeps
        // its period (status from its first event, the others from the end
        // of theirs), and the report is not made again that day.
        CasoTimers{"RelatorioDe90Segundos",
                   "09/05/2024",
                   90s,
                   190,
                   {{2, "status"},
                    {5, "relatorio"},
                    {95, "backup"},
                    {95, "transferencia"},
                    {95, "status"},
                    {122, "status"},
                    {152, "status"},
                    {155, "backup"},
                    {155, "transferencia"},
                    {182, "status"}}}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

TEST_F(ServicoPrincipalTest, AParadaEncerraOsProcessosParaOsTrabalhadoresEEscreveALinhaFinal) {
    EscreveIni("10/05/2024");
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    teste::CapturaLog log;

    servico.ServiceStop();
    servico.ServiceStop();

    // The children are ended on a thread of the stop's own.
    auto parada = tarefas.ParadaAte(2);
    std::sort(parada.begin(), parada.end());
    EXPECT_EQ(parada, (std::vector<std::string>{"processos", "trabalhadores 20000"}));
    const std::vector<LinhaLog> esperadas{{"DEBUG", Classe, "O serviço Vandoro Tide Vault foi parado."}};
    EXPECT_EQ(log.Linhas(Classe), esperadas);
}

TEST_F(ServicoPrincipalTest, UmTiqueQueNaoTerminaNaoSeguraAParadaAlemDoLimite) {
    EscreveIni("10/05/2024");
    TSinalParada libera;
    class TarefasPresas : public TarefasFalsas {
    public:
        explicit TarefasPresas(const TSinalParada& pLibera) : vLibera(pLibera) {}
        void VerificaFilaTransferencia() override {
            // A connection that never answers, in real time.
            RelogioDoSistema().Aguarda(std::chrono::hours(1), &vLibera);
            TarefasFalsas::VerificaFilaTransferencia();
        }

    private:
        const TSinalParada& vLibera;
    } presas(libera);
    presas.TrabalhadoresParam = false;
    TVandoroTidevaultService servico(presas, pasta.Caminho());
    const TInstante inicio = relogio->Continuo();
    ASSERT_TRUE(servico.ServiceStart().Prossegue);
    AvancaAte(*relogio, inicio + 5s);
    teste::CapturaLog log;

    std::thread parada([&] { servico.ServiceStop(); });
    // The stop waits on the process clock for the tick; once it does, move
    // the clock past the bound.
    const TInstante limite = relogio->Continuo() + 10s;
    for (auto fim = std::chrono::steady_clock::now() + 10s;
         relogio->ProximoDespertar() != limite && std::chrono::steady_clock::now() < fim;)
        std::this_thread::yield();
    relogio->AvancaSegundos(10);
    parada.join();
    libera.Para();
    presas.Registros(3);

    const std::vector<LinhaLog> esperadas{
        {"ALERTA", Classe, "Há backups ou transferências que não terminaram no tempo de parada do serviço."},
        {"ALERTA", Classe, "Há verificações de fila que não terminaram no tempo de parada do serviço."},
        {"DEBUG", Classe, "O serviço Vandoro Tide Vault foi parado."}};
    EXPECT_EQ(log.Linhas(Classe), esperadas);
}

// ---- Start --------------------------------------------------------------------

const std::string Observacao =
    "O processo de atualização automática não foi finalizado corretamente, pois ocorreram falhas durante a "
    "atualização automática da base de dados. Motivo: ";

struct CasoInicio {
    const char* Nome;
    std::function<void(TarefasFalsas&)> Ajusta;
    bool ComIni;
    bool Prossegue;
    int Codigo;
    int Atualizacoes;
    std::vector<std::pair<std::string, std::string>> LogsNuvem;
    std::vector<LinhaLog> Linhas;  // of the service's class, sorted
    int SegundosDePausa;           // on the process clock before the process ends
};

class InicioDoServicoTest : public ServicoPrincipalTest, public ::testing::WithParamInterface<CasoInicio> {};

TEST_P(InicioDoServicoTest, RegistraOMotivoEEncerraComOCodigoDoCaso) {
    const CasoInicio& caso = GetParam();
    if (caso.ComIni) EscreveIni("10/05/2024");
    caso.Ajusta(tarefas);
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    teste::CapturaLog log;
    const TInstante antes = relogio->Continuo();

    const TDesfechoInicio desfecho = servico.ServiceStart();

    EXPECT_EQ(desfecho.Prossegue, caso.Prossegue);
    EXPECT_EQ(desfecho.Codigo, caso.Codigo);
    EXPECT_EQ(tarefas.Atualizacoes, caso.Atualizacoes);
    EXPECT_EQ(tarefas.LogsNuvem, caso.LogsNuvem);
    if (!caso.Prossegue) {
        EXPECT_EQ(relogio->Continuo() - antes, std::chrono::seconds(caso.SegundosDePausa));
    }
    servico.ServiceStop();
    auto linhas = log.Linhas(Classe);
    std::erase_if(linhas, [](const LinhaLog& l) { return l.Texto == "O serviço Vandoro Tide Vault foi parado."; });
    auto esperadas = caso.Linhas;
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(linhas, esperadas);
}

const LinhaLog Rodando{"DEBUG", Classe, "O sistema do Firebird está em execução."};
const LinhaLog VerificandoIni{"DEBUG", Classe, "Verificando arquivo INI 'VandoroTidevault.ini'"};
const LinhaLog VerificandoVersao{"DEBUG", Classe, "Verificando versão do sistema no banco de dados."};
const LinhaLog Inicializado{"DEBUG", Classe, "O serviço Vandoro Tide Vault foi inicializado."};
const LinhaLog FalhasAtualizacao{"ERRO", Classe,
                                 "Ocorreram falhas durante a atualização automática da base de dados. Em caso de "
                                 "dúvidas, entre em contato com o suporte técnico."};

INSTANTIATE_TEST_SUITE_P(
    Casos, InicioDoServicoTest,
    ::testing::Values(
        CasoInicio{"BancoEmDia",
                   [](TarefasFalsas&) {},
                   true,
                   true,
                   0,
                   0,
                   {},
                   {Rodando, VerificandoIni, VerificandoVersao, Inicializado},
                   0},
        CasoInicio{"BancoAtualizado",
                   [](TarefasFalsas& t) { t.Desatualizado = true; },
                   true,
                   true,
                   0,
                   1,
                   {},
                   {Rodando, VerificandoIni, VerificandoVersao,
                    {"INFO", Classe, "Atualização da base de dados concluída com sucesso. \rO serviço será reiniciado."},
                    Inicializado},
                   0},
        CasoInicio{"FirebirdParado",
                   [](TarefasFalsas& t) { t.Rodando = false; },
                   true,
                   false,
                   codigo_saida::Falha,
                   0,
                   {},
                   {{"ERRO", Classe, "O sistema do Firebird não está em execução."}},
                   0},
        CasoInicio{"SemIniPrimeiraInicializacao",
                   [](TarefasFalsas& t) { t.Desatualizado = true; },
                   false,
                   false,
                   codigo_saida::Configuracao,
                   0,
                   {},
                   {Rodando, VerificandoIni,
                    {"DEBUG", Classe,
                     "Arquivo INI 'VandoroTidevault.ini' não localizado. O sistema entrará em modo de primeira "
                     "inicialização."},
                    {"ERRO", Classe,
                     "Foi identificado que esta é a primeira inicialização do sistema. O Serviço Vandoro Tide Vault "
                     "será finalizado."}},
                   0},
        CasoInicio{"AtualizacaoComFalhas",
                   [](TarefasFalsas& t) {
                       t.Desatualizado = true;
                       t.ErrosAtualizacao = "Script 2304/\"Senha ausente\"";
                   },
                   true,
                   false,
                   codigo_saida::Falha,
                   1,
                   {{"ERRO-ATUALIZACAO-AUTO-BD", Observacao + "Script 2304/\"Senha ausente\""}},
                   {Rodando, VerificandoIni, VerificandoVersao, FalhasAtualizacao},
                   2},
        CasoInicio{"AtualizacaoLancaELogNaNuvemFalha",
                   [](TarefasFalsas& t) {
                       t.Desatualizado = true;
                       t.AtualizacaoLanca = "conexão perdida";
                       t.LogNuvemLanca = "Falha ao consultar API: tempo esgotado";
                   },
                   true,
                   false,
                   codigo_saida::Falha,
                   1,
                   {{"EXCEPTION-ATUALIZACAO-AUTO-BD", Observacao + "conexão perdida"}},
                   {Rodando, VerificandoIni, VerificandoVersao,
                    {"ERRO", Classe,
                     "Erro inesperado durante a atualização automática da base de dados. Motivo: conexão perdida"},
                    {"ERRO", Classe,
                     "Não foi possível enviar o registro de log para o QVX Cloud. Motivo: Falha ao consultar API: "
                     "tempo esgotado"}},
                   2},
        CasoInicio{"VersaoIlegivel",
                   [](TarefasFalsas& t) { t.VerificacaoLanca = true; },
                   true,
                   false,
                   codigo_saida::Falha,
                   0,
                   {},
                   {Rodando, VerificandoIni, VerificandoVersao,
                    {"ERRO", Classe, "Falha ao iniciar o serviço. Motivo: conexão recusada"}},
                   0}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

TEST_F(ServicoPrincipalTest, OLogDaNuvemLevaNoMaximo5000Caracteres) {
    EscreveIni("10/05/2024");
    tarefas.Desatualizado = true;
    std::string longo;
    for (int i = 0; i < 6000; ++i) longo += "ç";
    tarefas.ErrosAtualizacao = longo;
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());

    EXPECT_FALSE(servico.ServiceStart().Prossegue);

    ASSERT_EQ(tarefas.LogsNuvem.size(), 1u);
    const std::string& enviado = tarefas.LogsNuvem[0].second;
    EXPECT_EQ(Utf8ParaUtf32(enviado).size(), 5000u);
    EXPECT_EQ(enviado, (Observacao + longo).substr(0, Observacao.size() + 2 * (5000 - Utf8ParaUtf32(Observacao).size())));
}

}  // namespace
}  // namespace tv
