// The service start under a fake clock, as a table of cases: its checks and
// its update of the service database, each failure logged with its reason
// and the start ended with the case's code. A failed update waits to be
// tried again; here the service is already being stopped, so the start ends
// in that wait.
#include <gtest/gtest.h>

#include "service/host/ApoioServicoPrincipal.h"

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

TEST_P(InicioDoServicoTest, LogsTheReasonAndEndsWithTheCasesCode) {
    const CasoInicio& caso = GetParam();
    if (caso.ComIni) EscreveIni("10/05/2024");
    caso.Ajusta(tarefas);
    TVandoroTidevaultService servico(tarefas, pasta.Caminho());
    teste::CapturaLog log;
    const TInstante antes = relogio->Continuo();
    TSinalParada parada;
    parada.Para();

    const TDesfechoInicio desfecho = servico.ServiceStart(&parada);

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
// Every failed update says why in the local log, also when the cloud's log
// does not get it.
const LinhaLog FalhasAtualizacao{"ERRO", Classe,
                                 "Ocorreram falhas durante a atualização automática da base de dados. Em caso de "
                                 "dúvidas, entre em contato com o suporte técnico. Motivo: Script 2304/\"Senha "
                                 "ausente\""};
const LinhaLog ErroInesperado{"ERRO", Classe,
                              "Erro inesperado durante a atualização automática da base de dados. Motivo: conexão "
                              "perdida"};
const LinhaLog NovaTentativa{"INFO", Classe, "Nova tentativa de atualização da base de dados em 1 minuto(s)."};

INSTANTIATE_TEST_SUITE_P(Casos, InicioDoServicoTest,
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
                   codigo_saida::Normal,
                   1,
                   {{"ERRO-ATUALIZACAO-AUTO-BD", Observacao + "Script 2304/\"Senha ausente\""}},
                   {Rodando, VerificandoIni, VerificandoVersao, FalhasAtualizacao, NovaTentativa},
                   0},
        CasoInicio{"AtualizacaoLancaELogNaNuvemFalha",
                   [](TarefasFalsas& t) {
                       t.Desatualizado = true;
                       t.AtualizacaoLanca = "conexão perdida";
                       t.LogNuvemLanca = "Falha ao consultar API: tempo esgotado";
                   },
                   true,
                   false,
                   codigo_saida::Normal,
                   1,
                   {{"EXCEPTION-ATUALIZACAO-AUTO-BD", Observacao + "conexão perdida"}},
                   {Rodando, VerificandoIni, VerificandoVersao,
                    ErroInesperado,
                    {"ERRO", Classe,
                     "Não foi possível enviar o registro de log para o QVX Cloud. Motivo: Falha ao consultar API: "
                     "tempo esgotado"},
                    NovaTentativa},
                   0},
        // The stop cut the record short: said as the stop's, no failure of
        // the record and no pause before another try.
        CasoInicio{"LogNaNuvemInterrompidoPelaParada",
                   [](TarefasFalsas& t) {
                       t.Desatualizado = true;
                       t.AtualizacaoLanca = "conexão perdida";
                       t.LogNuvemParado = true;
                   },
                   true,
                   false,
                   codigo_saida::Normal,
                   1,
                   {{"EXCEPTION-ATUALIZACAO-AUTO-BD", Observacao + "conexão perdida"}},
                   {Rodando, VerificandoIni, VerificandoVersao,
                    ErroInesperado,
                    {"INFO", Classe,
                     "A atualização da base de dados foi interrompida pela parada do serviço e será retomada no "
                     "próximo início."}},
                   0},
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

}  // namespace
}  // namespace tv
