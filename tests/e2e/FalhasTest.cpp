// The real program under faults, one row each, on installations of their
// own: a plan due this minute meets the fault, and every row ends with
// nothing lost (InstalacaoServico::VerificaNadaPerdido): the ERP database as
// it was, every run final or waiting for another attempt with its activity
// rows, no archive registered at the cloud that is not stored there whole,
// the copies stored before still there.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/InstalacaoServico.h"
#include "foundation/LogArquivo.h"
#include "platform/ProcessosDoSistema.h"
#include "support/Contem.h"
#include "support/PortaFechada.h"
#include "support/ProgramasDeTeste.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;
using Ambiente = std::vector<std::pair<std::string, std::string>>;

// A run's Observacao while it waits for the next start after the stop cut
// it short.
constexpr const char* TextoInterrompido = "Backup interrompido pela parada do serviço; será retomado no próximo início.";

// The fake gbak's processes among the installation's.
std::vector<pid_t> Gbaks(const InstalacaoServico& pInstalacao) {
    std::vector<pid_t> gbaks;
    for (const pid_t pid : pInstalacao.ProcessosMarcados())
        if (CaminhoExecutavelDoProcesso(pid) == ProgramaDeTeste("gbak")) gbaks.push_back(pid);
    return gbaks;
}

bool AguardaGbak(const InstalacaoServico& pInstalacao, std::chrono::milliseconds pLimite) {
    const auto fim = std::chrono::steady_clock::now() + pLimite;
    while (Gbaks(pInstalacao).empty()) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

struct Falha {
    const char* Nome;
    OpcoesInstalacao Opcoes;
    // Before the start: settings and the cloud's faults.
    std::function<void(InstalacaoServico&)> Prepara;
    Ambiente Variaveis;
    std::optional<rlim_t> LimiteArquivo;
    // After the start: what the fault does to the running program.
    std::function<void(InstalacaoServico&)> Age;
    // The state the runs must reach.
    std::function<bool(const std::vector<Execucao>&)> Fim = FinaisOuEmNovaTentativa;
    // What else must hold at the end.
    std::function<void(InstalacaoServico&)> Verifica;
};

// The only run went back for another attempt after a failed backup step.
bool BackupEmNovaTentativa(const std::vector<Execucao>& pExecucoes) {
    return pExecucoes.size() == 1 && pExecucoes[0].Status == StatusAdicionado &&
           !pExecucoes[0].HoraTentativa.empty() && pExecucoes[0].Tentativa >= 1;
}

// The only run waits for another transfer attempt: archive kept, nothing
// registered.
bool TransferenciaEmNovaTentativa(const std::vector<Execucao>& pExecucoes) {
    return pExecucoes.size() == 1 && pExecucoes[0].Status == StatusFilaTransferencia &&
           !pExecucoes[0].HoraTentativa.empty();
}

bool Concluida(const std::vector<Execucao>& pExecucoes) {
    return pExecucoes.size() == 1 && pExecucoes[0].Status == StatusConcluido;
}

void NadaNovoRegistrado(InstalacaoServico& pInstalacao) {
    EXPECT_EQ(pInstalacao.Nuvem().Backups(pInstalacao.Cnpj()).size(), 2u) << "an archive was registered";
}

// The failure texts of a run keep their line breaks where they are the
// system's word to its peers (activity rows, the cloud's log); the log file
// shows each in one line, with "\r" / "\n" for the breaks.
void FalhaEmUmaLinhaNoLog(InstalacaoServico& pInstalacao) {
    NadaNovoRegistrado(pInstalacao);
    std::vector<std::string> textos;
    for (const auto& atividade : pInstalacao.Atividades())
        if (atividade.find('\r') != std::string::npos) textos.push_back(atividade.substr(atividade.find('|') + 1));
    for (const auto& registro : pInstalacao.Nuvem().Logs()) {
        const std::string texto = registro.at("log").value("observacao", "");
        if (texto.find('\r') != std::string::npos) textos.push_back(texto);
    }
    ASSERT_FALSE(textos.empty()) << "no failure text with a line break in the activity rows or at the cloud";
    const std::string log = pInstalacao.Log();
    for (const auto& texto : textos)
        EXPECT_TRUE(Contem(log, "] " + TextoEmUmaLinha(texto) + "\r\n")) << texto;
}

// Stops the program with SIGTERM while its gbak runs, three times in one
// backup window (more than the plan's two retries): each time the gbak ends
// within seconds, the program within its bound, with the stop's line and
// then the log's final line, and the run waits in its row, its attempt not
// counted. Each start takes it up at once: its gbak runs again within
// seconds, where another attempt would wait minutes. The last start runs the
// real gbak.
void SigtermDuranteGbak(InstalacaoServico& pInstalacao) {
    for (int parada = 1; parada <= 3; ++parada) {
        SCOPED_TRACE("stop " + std::to_string(parada));
        ASSERT_TRUE(AguardaGbak(pInstalacao, parada == 1 ? 90s : 30s)) << pInstalacao.Log();
        const auto gbaks = Gbaks(pInstalacao);
        pInstalacao.Sinaliza(SIGTERM);
        for (const pid_t gbak : gbaks) EXPECT_TRUE(AguardaFimDoProcesso(gbak, 5s)) << "gbak still runs";
        EXPECT_EQ(pInstalacao.AguardaFim(60s), 0) << pInstalacao.Saida();
        const auto linhas = pInstalacao.LinhasLog();
        ASSERT_GE(linhas.size(), 2u);
        EXPECT_TRUE(Contem(linhas[linhas.size() - 2], "O serviço Vandoro Tide Vault foi parado."))
            << linhas[linhas.size() - 3] << "\n" << linhas[linhas.size() - 2] << "\n" << linhas.back();
        EXPECT_TRUE(Contem(linhas.back(), "**** Log finalizado ****"));
        const auto execucoes = pInstalacao.Execucoes();
        ASSERT_EQ(execucoes.size(), 1u);
        EXPECT_EQ(execucoes[0].Status, StatusAdicionado);
        EXPECT_EQ(execucoes[0].Tentativa, 0);
        EXPECT_EQ(execucoes[0].Observacao, TextoInterrompido);
        if (parada == 3) pInstalacao.Configura("CAMINHOGBAK", "/usr/bin/gbak");
        pInstalacao.Inicia(Com(AmbienteRapido(), {{"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000"}}));
    }
}

// The run stopped three times concluded in its first attempt, and the log
// says each time that the stop interrupted gbak and that the next start took
// the run up, never that gbak or the backup failed.
bool ConcluidaSemNovaTentativa(const std::vector<Execucao>& pExecucoes) {
    return pExecucoes.size() == 1 && pExecucoes[0].Status == StatusConcluido && pExecucoes[0].Tentativa == 0;
}

void SoInterrupcoesNoLog(InstalacaoServico& pInstalacao) {
    const auto linhas = pInstalacao.LinhasLog();
    const auto conta = [&](const std::string& pTrecho) {
        return std::count_if(linhas.begin(), linhas.end(), [&](const auto& l) { return Contem(l, pTrecho); });
    };
    EXPECT_EQ(conta("Processo de backup GBAK interrompido pela parada do serviço."), 3) << pInstalacao.Log();
    EXPECT_EQ(conta(". " + std::string(TextoInterrompido)), 3) << pInstalacao.Log();
    EXPECT_EQ(conta(". Backup interrompido pela parada do serviço retomado, sem contar nova tentativa. Tentativa: 0"),
              3)
        << pInstalacao.Log();
    EXPECT_EQ(conta("Falha no processo de backup GBAK"), 0) << pInstalacao.Log();
    EXPECT_EQ(conta("Erro Backup: "), 0) << pInstalacao.Log();
    EXPECT_EQ(pInstalacao.Nuvem().Backups(pInstalacao.Cnpj()).size(), 3u);
}

// A transfer's Observacao while it waits for the next start after the stop
// cut it short.
constexpr const char* TextoTransferenciaInterrompida =
    "Transferência interrompida pela parada do serviço; será retomada no próximo início.";

// The plan allows one retry, 30 minutes after a failure: a counted attempt
// would not run again within the test.
OpcoesInstalacao UmaNovaTentativa() {
    OpcoesInstalacao opcoes;
    opcoes.AjustaPlano = [](configuracao::TPlanoConfigurado& pPlano) {
        pPlano.Tentativas = 1;
        pPlano.TempoTentativas = 30;
    };
    return opcoes;
}

// The cloud holds the first part of every upload for two minutes, then
// refuses it: the stop comes while it is being sent.
void RetemOEnvio(InstalacaoServico& pInstalacao) {
    FalhaInjetada retida = Responde(503);
    retida.Atraso = 120s;
    pInstalacao.Nuvem().InjetaFalha("/api/upload/partial", Vezes(retida, -1));
}

// Stops the program with SIGTERM once the cloud got a request of pRota
// (looked for up to pLimite), whose answer it holds: the program ends within
// seconds, and the run waits in its row with the stop's text and no attempt
// counted. Then the cloud answers as usual again and the program starts
// again.
void SigtermComPedidoRetido(InstalacaoServico& pInstalacao, const std::string& pRota,
                            std::chrono::seconds pLimite) {
    ASSERT_TRUE(pInstalacao.Nuvem().AguardaRequisicoes(pRota, 1, pLimite)) << pRota << " never asked\n"
                                                                          << pInstalacao.Log();
    const auto inicio = std::chrono::steady_clock::now();
    pInstalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(pInstalacao.AguardaFim(60s), 0) << pInstalacao.Saida();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 10s) << "the stop waited for the cloud";
    const auto execucoes = pInstalacao.Execucoes();
    ASSERT_EQ(execucoes.size(), 1u);
    EXPECT_EQ(execucoes[0].Status, StatusFilaTransferencia);
    EXPECT_EQ(execucoes[0].Tentativa, 0);
    EXPECT_EQ(execucoes[0].Observacao, TextoTransferenciaInterrompida);
    pInstalacao.Nuvem().LimpaFalhas();
    pInstalacao.Nuvem().EncerraAtrasos();
    pInstalacao.Inicia(AmbienteRapido());
}

// Stops the program with SIGTERM while its run waits in the transfer queue
// (the first start's transfer timer comes a minute late), and again while
// the next start sends its archive: each time the program ends within its
// bound and the run waits in its row with no attempt counted; each start
// takes it up at once (a counted attempt would wait 31 minutes), and none
// makes a second run of the plan's entry.
void SigtermNaTransferencia(InstalacaoServico& pInstalacao) {
    ASSERT_TRUE(pInstalacao.AguardaExecucoes(
        [](const auto& e) { return e.size() == 1 && e[0].Status == StatusFilaTransferencia; }, 90s, 20ms))
        << pInstalacao.Log();
    pInstalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(pInstalacao.AguardaFim(60s), 0) << pInstalacao.Saida();
    const auto execucoes = pInstalacao.Execucoes();
    ASSERT_EQ(execucoes.size(), 1u);
    EXPECT_EQ(execucoes[0].Status, StatusFilaTransferencia);
    EXPECT_EQ(execucoes[0].Tentativa, 0);

    // The next starts may come within the plan's minute: its entry has its
    // run, and only that run goes on.
    pInstalacao.Inicia(AmbienteRapido());
    SigtermComPedidoRetido(pInstalacao, "/api/upload/" + pInstalacao.Cnpj() + "/partial", 30s);
}

// The cloud holds its answer to every registration for two minutes, then
// refuses it.
void RetemORegistro(InstalacaoServico& pInstalacao) {
    FalhaInjetada retida = Responde(503);
    retida.Atraso = 120s;
    pInstalacao.Nuvem().InjetaFalha("/api/registrarBackup", Vezes(retida, -1));
}

// Stops the program with SIGTERM while the cloud holds its answer to the
// registration, the calls given the service's own time-out (30 s, longer
// than the stop waits for the workers).
void SigtermComRegistroRetido(InstalacaoServico& pInstalacao) {
    SigtermComPedidoRetido(pInstalacao, "/api/registrarBackup", 120s);
}

// The run the stop cut short in its transfer concluded in its first
// attempt, registered once, and the log says that the stops interrupted it
// and the starts took it up (pNaFila times while it waited in the queue),
// never that it failed, nor that a call the stop cut short failed at the
// cloud.
void SoInterrupcoesDaTransferenciaNoLog(InstalacaoServico& pInstalacao, long pNaFila) {
    const auto linhas = pInstalacao.LinhasLog();
    const auto conta = [&](const std::string& pTrecho) {
        return std::count_if(linhas.begin(), linhas.end(), [&](const auto& l) { return Contem(l, pTrecho); });
    };
    EXPECT_EQ(conta("Transferência que aguardava na fila retomada, sem contar nova tentativa."), pNaFila)
        << pInstalacao.Log();
    EXPECT_EQ(conta(". " + std::string(TextoTransferenciaInterrompida)), 1) << pInstalacao.Log();
    EXPECT_EQ(conta(". Transferência interrompida pela parada do serviço retomada, sem contar nova tentativa. "
                    "Tentativa: 0"),
              1)
        << pInstalacao.Log();
    EXPECT_EQ(conta("Falha no método: "), 0) << pInstalacao.Log();
    EXPECT_EQ(conta("Erro Backup: "), 0) << pInstalacao.Log();
    EXPECT_EQ(pInstalacao.Nuvem().Backups(pInstalacao.Cnpj()).size(), 3u) << "registered once";
}

// Kills the program (SIGKILL) while its gbak runs, ends what it left behind,
// and starts it again: the next start takes the run up.
void MataDuranteGbak(InstalacaoServico& pInstalacao) {
    ASSERT_TRUE(AguardaGbak(pInstalacao, 90s)) << pInstalacao.Log();
    pInstalacao.Sinaliza(SIGKILL);
    EXPECT_EQ(pInstalacao.AguardaFim(10s), -SIGKILL);
    for (const pid_t gbak : Gbaks(pInstalacao)) ::kill(gbak, SIGKILL);
    pInstalacao.Inicia(Com(AmbienteRapido(), {{"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000"}}));
}

// Once the backup is done and its run waits for the transfer, the cloud
// refuses every token it gave and every new one asked for.
void RecusaTokensAntesDaTransferencia(InstalacaoServico& pInstalacao) {
    ASSERT_TRUE(pInstalacao.AguardaExecucoes(
        [](const auto& e) { return !e.empty() && e.back().Status == StatusFilaTransferencia; }, 90s, 20ms))
        << pInstalacao.Log();
    pInstalacao.Nuvem().InjetaFalha("/oauth/token", Vezes(Responde(401), -1));
    pInstalacao.Nuvem().ExpiraTokens();
}

void UsaGbakFalso(InstalacaoServico& pInstalacao) { pInstalacao.Configura("CAMINHOGBAK", ProgramaDeTeste("gbak")); }

OpcoesInstalacao ErpGrande() {
    OpcoesInstalacao opcoes;
    opcoes.LinhasErp = 60000;
    return opcoes;
}

void PrintTo(const Falha& pFalha, std::ostream* pSaida) { *pSaida << pFalha.Nome; }

class FalhasTest : public ::testing::TestWithParam<Falha> {};

TEST_P(FalhasTest, EndsWithNothingLost) {
    const Falha& falha = GetParam();
    InstalacaoServico instalacao(falha.Opcoes);
    if (falha.Prepara) falha.Prepara(instalacao);
    instalacao.AgendaParaEsteMinuto();
    instalacao.Inicia(Com(AmbienteRapido(), falha.Variaveis), falha.LimiteArquivo);
    if (falha.Age) falha.Age(instalacao);
    if (HasFatalFailure()) return;

    EXPECT_TRUE(instalacao.AguardaExecucoes(falha.Fim, 150s)) << instalacao.Log();
    instalacao.VerificaNadaPerdido();
    if (falha.Verifica) falha.Verifica(instalacao);
    EXPECT_TRUE(instalacao.Rodando()) << "the program ended: " << instalacao.Saida();
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(60s), 0) << instalacao.Saida();
}

INSTANTIATE_TEST_SUITE_P(Tabela, FalhasTest,
    ::testing::Values(
        // gbak dies by SIGKILL in the middle of each attempt.
        Falha{"GbakMortoNoMeio", {}, UsaGbakFalso,
              {{"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "300"}, {"TIDEVAULT_FALSO_GBAK_SINAL", "9"}}, std::nullopt, nullptr,
              BackupEmNovaTentativa, FalhaEmUmaLinhaNoLog},
        Falha{"SigtermDuranteGbak", {}, UsaGbakFalso, {{"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000"}}, std::nullopt,
              SigtermDuranteGbak, ConcluidaSemNovaTentativa, SoInterrupcoesNoLog},
        Falha{"SigtermNaTransferencia", UmaNovaTentativa(), RetemOEnvio,
              {{"TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS", "60000"}}, std::nullopt, SigtermNaTransferencia,
              ConcluidaSemNovaTentativa, [](InstalacaoServico& i) { SoInterrupcoesDaTransferenciaNoLog(i, 1); }},
        Falha{"SigtermComRegistroRetido", UmaNovaTentativa(), RetemORegistro,
              {{"TIDEVAULT_TESTE_TEMPO_LIMITE_NUVEM_MS", "30000"}}, std::nullopt, SigtermComRegistroRetido,
              ConcluidaSemNovaTentativa, [](InstalacaoServico& i) { SoInterrupcoesDaTransferenciaNoLog(i, 0); }},
        // A crash is no orderly stop: the run waits for another attempt.
        Falha{"ServicoMortoDuranteGbak", {}, UsaGbakFalso, {{"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "120000"}},
              std::nullopt, MataDuranteGbak, BackupEmNovaTentativa, NadaNovoRegistrado},
        // The program may not write past 256 KiB in any file: the archive of
        // a large database does not fit.
        Falha{"PastaDeTrabalhoCheia", ErpGrande(), nullptr, {}, 256 * 1024, nullptr, BackupEmNovaTentativa,
              NadaNovoRegistrado},
        Falha{"NuvemResponde500",
              {},
              [](InstalacaoServico& i) { i.Nuvem().InjetaFalha("/api/upload/partial", Vezes(Responde(500), -1)); },
              {}, std::nullopt, nullptr, TransferenciaEmNovaTentativa, NadaNovoRegistrado},
        Falha{"NuvemNaoResponde",
              {},
              [](InstalacaoServico& i) { i.Nuvem().InjetaFalha("/api/registrarBackup", Vezes(Atrasa(10s), -1)); },
              {}, std::nullopt, nullptr, TransferenciaEmNovaTentativa, NadaNovoRegistrado},
        Falha{"NuvemDerrubaAConexao",
              {},
              [](InstalacaoServico& i) { i.Nuvem().InjetaFalha("/api/upload/partial", Vezes(DerrubaConexao(), -1)); },
              {}, std::nullopt, nullptr, TransferenciaEmNovaTentativa, NadaNovoRegistrado},
        // The transfer timer waits 10 s here, so the refusal comes between
        // the backup and its transfer.
        Falha{"NuvemRecusaOToken", {}, nullptr, {{"TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS", "10000"}}, std::nullopt,
              RecusaTokensAntesDaTransferencia, TransferenciaEmNovaTentativa, NadaNovoRegistrado},
        // The cloud never finishes joining the parts: the merge wait's hour
        // passes (waits 600 times faster here) and nothing is registered.
        Falha{"UnificacaoNuncaTermina",
              {},
              [](InstalacaoServico& i) { i.Nuvem().DefineRespostasMerge(-1); },
              {{"TIDEVAULT_TESTE_ACELERA_ESPERAS", "600"}}, std::nullopt, nullptr, TransferenciaEmNovaTentativa,
              NadaNovoRegistrado},
        // No SMTP server: the backup still concludes, the failed notice is
        // logged with its reason.
        Falha{"SmtpFora",
              {},
              [](InstalacaoServico& i) { i.ConfiguraEmail(PortaFechada(), "avisos", "senha", "", "op@teste.local"); },
              {}, std::nullopt, nullptr, Concluida,
              [](InstalacaoServico& i) {
                  EXPECT_EQ(i.Nuvem().Backups(i.Cnpj()).size(), 3u);
                  EXPECT_TRUE(i.AguardaNoLog("Falha no envio de email [Tide Vault: Conclusão de backup]. Motivo: ", 10s));
                  EXPECT_TRUE(i.AguardaNoLog("Processo de backup concluído com sucesso.", 10s)) << i.Log();
              }}),
    [](const auto& pInfo) { return std::string(pInfo.param.Nome); });

}  // namespace
}  // namespace tv::teste::e2e
