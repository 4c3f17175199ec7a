// The real program as systemd runs it: its start-up checks, its start over a
// new service database, and its stop, with the exit codes and log lines an
// operator reads.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/InstalacaoServico.h"
#include "platform/ConteudoRegistro.h"
#include "platform/DateTime.h"
#include "platform/Relogio.h"
#include "platform/RegistroArquivo.h"
#include "platform/SqlConsulta.h"
#include "support/Contem.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;

// The last lines of the log: the stop's line, then the log's own final line.
void VerificaFimDoLog(const InstalacaoServico& pInstalacao) {
    const auto linhas = pInstalacao.LinhasLog();
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_TRUE(Contem(linhas[linhas.size() - 2], "O serviço Vandoro Tide Vault foi parado.")) << linhas[linhas.size() - 2];
    EXPECT_TRUE(Contem(linhas.back(), "**** Log finalizado ****")) << linhas.back();
}

TEST(InicioParadaTest, StartsTheTimersAndStopsOnSigtermOrSigint) {
    for (const int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        InstalacaoServico instalacao;
        instalacao.Inicia(AmbienteRapido());
        ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 30s)) << instalacao.Log();
        instalacao.Sinaliza(sinal);
        EXPECT_EQ(instalacao.AguardaFim(30s), 0) << instalacao.Saida();
        VerificaFimDoLog(instalacao);
    }
}

TEST(InicioParadaTest, UpdatesANewServiceDatabaseBeforeStarting) {
    OpcoesInstalacao opcoes;
    opcoes.BancoServicoVazio = true;
    InstalacaoServico instalacao(opcoes);
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 120s)) << instalacao.Log();
    // Each log entry is written by a thread of its own, so an earlier entry
    // may reach the file after a later one: waited for, not read once.
    EXPECT_TRUE(instalacao.AguardaNoLog("Atualização da base de dados concluída com sucesso. \\rO serviço será reiniciado.",
                                        10s))
        << instalacao.Log();
    auto conexao = instalacao.ConexaoServico();
    TSQLQuery qry(conexao.get());
    qry.SetSQL("SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'");
    qry.Open();
    ASSERT_FALSE(qry.Eof());
    EXPECT_EQ(qry.Fields(0).AsString(), "v.29.07ze0");
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0);
}

TEST(InicioParadaTest, AFailingUpdateIsLoggedAndTriedAgainUntilTheStop) {
    OpcoesInstalacao opcoes;
    opcoes.BancoServicoVazio = true;
    InstalacaoServico instalacao(opcoes);
    // A script of the update needs this setting.
    TRegistroArquivo(instalacao.ArquivoRegistro()).Altera([](TConteudoRegistro& pConteudo) {
        return pConteudo.ApagaValor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes", "SenhaAdminInicial");
    });
    instalacao.Inicia(AmbienteRapido());
    // The process does not end: it tries again after a pause that doubles.
    ASSERT_TRUE(instalacao.AguardaNoLog("Nova tentativa de atualização da base de dados em 2 minuto(s).", 120s))
        << instalacao.Log();
    const std::string log = instalacao.Log();
    EXPECT_TRUE(Contem(log, "ERRO   : [TVandoroTidevaultService        ] Ocorreram falhas durante a atualização "
                            "automática da base de dados."))
        << log;
    EXPECT_TRUE(Contem(log, "Nova tentativa de atualização da base de dados em 1 minuto(s).")) << log;
    // With no company in the new database the cloud log cannot go out, and
    // the log says why.
    EXPECT_TRUE(Contem(log, "Não foi possível enviar o registro de log para o QVX Cloud. Motivo: ")) << log;
    EXPECT_FALSE(Contem(log, "O serviço Vandoro Tide Vault foi inicializado."));
    // A stop during the pause ends the process as any stop does.
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0) << instalacao.Saida();
    VerificaFimDoLog(instalacao);
}

TEST(InicioParadaTest, WithoutAnIniFileEndsWithAConfigurationError) {
    InstalacaoServico instalacao;
    std::filesystem::remove(instalacao.Pasta() + "VandoroTidevault.ini");
    instalacao.Inicia(AmbienteRapido());
    EXPECT_EQ(instalacao.AguardaFim(30s), 78);
    EXPECT_TRUE(Contem(instalacao.Log(), "ERRO   : [TVandoroTidevaultService        ] Foi identificado que esta é a "
                                         "primeira inicialização do sistema."));
    EXPECT_FALSE(std::filesystem::exists(instalacao.Pasta() + "VandoroTidevault.ini")) << "nothing creates the INI";
}

TEST(InicioParadaTest, ASettingsStoreItCannotReadEndsWithAConfigurationErrorAtOnce) {
    // Not a wait for a Firebird server that runs, ended as a fault that may
    // pass.
    InstalacaoServico instalacao;
    EscreveArquivo(instalacao.ArquivoRegistro(), "{ \"SOFTWARE\\\\QVX");
    instalacao.Inicia(AmbienteRapido());
    EXPECT_EQ(instalacao.AguardaFim(30s), 78) << instalacao.Log();
    const std::string log = instalacao.Log();
    EXPECT_TRUE(Contem(log, "ERRO   : [*] Sem acesso ao registro do Windows.")) << log;
    EXPECT_FALSE(Contem(log, "Firebird não está em execução.")) << log;
}

TEST(InicioParadaTest, AnotherProgramNameEndsWithAConfigurationError) {
    InstalacaoServico instalacao;
    const std::string outro = instalacao.Pasta() + "servicovandorotidevault";
    std::filesystem::copy_file(instalacao.Programa(), outro);
    const auto resultado = ExecutaPrograma({outro}, {{"TIDEVAULT_REGISTRY_FILE", instalacao.ArquivoRegistro()}});
    EXPECT_EQ(resultado.Codigo, 78);
    // That program logs under its own name.
    EXPECT_TRUE(Contem(LeArquivo(instalacao.Pasta() + "log/Logservicovandorotidevault" +
                                 FormatDateTime("yyyymmdd", Now()) + ".txt"),
                       "Nome da aplicação está inválido."));
}

TEST(InicioParadaTest, ASecondInstanceOfTheSameInstallationEndsAndTheFirstGoesOn) {
    InstalacaoServico instalacao;
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 30s));
    const auto segunda =
        ExecutaPrograma({instalacao.Programa()}, {{"TIDEVAULT_REGISTRY_FILE", instalacao.ArquivoRegistro()}});
    EXPECT_EQ(segunda.Codigo, 1);
    EXPECT_TRUE(Contem(instalacao.Log(), "Somente uma sessão do sistema é permitida.\\rO sistema será finalizado."));
    EXPECT_TRUE(instalacao.Rodando());

    // Another installation of the same program runs beside it.
    InstalacaoServico outra;
    outra.Inicia(AmbienteRapido());
    EXPECT_TRUE(outra.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 30s)) << outra.Log();
    for (auto* i : {&instalacao, &outra}) {
        i->Sinaliza(SIGTERM);
        EXPECT_EQ(i->AguardaFim(30s), 0);
    }
}

TEST(InicioParadaTest, OfInstancesStartedAtTheSameMomentExactlyOneRuns) {
    // Each sees the others among the running processes at its check: only
    // one of them may take the installation.
    InstalacaoServico instalacao;
    const auto ambiente = Com(AmbienteRapido(), instalacao.AmbientePrograma());
    constexpr int Quantas = 4;
    std::vector<int> codigos(Quantas, -2);
    std::atomic<int> terminadas{0};
    std::vector<std::thread> inicios;
    for (int i = 0; i < Quantas; ++i)
        inicios.emplace_back([&, i] {
            codigos[i] = ExecutaPrograma({instalacao.Programa()}, ambiente).Codigo;
            ++terminadas;
        });
    for (const auto limite = std::chrono::steady_clock::now() + 30s;
         terminadas < Quantas - 1 && std::chrono::steady_clock::now() < limite;)
        std::this_thread::sleep_for(50ms);
    // Started by none of the installation's own calls, so its log is read
    // here.
    bool iniciou = false;
    for (const auto limite = std::chrono::steady_clock::now() + 30s;
         !(iniciou = Contem(instalacao.Log(), "O serviço Vandoro Tide Vault foi inicializado.")) &&
         std::chrono::steady_clock::now() < limite;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(instalacao.ProcessosMarcados().size(), 1u);
    for (const pid_t pid : instalacao.ProcessosMarcados()) ::kill(pid, SIGTERM);
    for (auto& inicio : inicios) inicio.join();
    EXPECT_TRUE(iniciou) << instalacao.Log();
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, (std::vector<int>{0, 1, 1, 1})) << instalacao.Log();
}

TEST(InicioParadaTest, TheProgramThatShipsToTheOperatorDoesNotReadTheTestSettings) {
    // The knobs of the test copy are compiled out of the program that ships.
    const std::string programa = LeArquivo(TIDEVAULT_PROGRAMA_PRODUCAO);
    ASSERT_FALSE(programa.empty());
    for (const std::string nome : {"TIDEVAULT_TESTE_PERIODO_STATUS_MS", "TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS",
                                   "TIDEVAULT_TESTE_ACELERA_ESPERAS", "TIDEVAULT_TESTE_TEMPO_LIMITE_NUVEM_MS"}) {
        EXPECT_FALSE(Contem(programa, nome)) << nome;
        EXPECT_TRUE(Contem(LeArquivo(TIDEVAULT_PROGRAMA_E2E), nome)) << nome;
    }
}

}  // namespace
}  // namespace tv::teste::e2e
