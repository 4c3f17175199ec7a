#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "support/PadraoSaida.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::AguardaFimDoProcesso;
using teste::LeArquivo;
using teste::PastaTemporaria;

TComando Filho(std::vector<std::string> pArgumentos) {
    TComando comando;
    comando.Argumentos.push_back(teste::ProgramaDeTeste("filho_teste"));
    comando.Argumentos.insert(comando.Argumentos.end(), pArgumentos.begin(), pArgumentos.end());
    return comando;
}

bool ExisteArquivo(const std::string& pCaminho) {
    struct stat estado {};
    return ::stat(pCaminho.c_str(), &estado) == 0;
}

// What one captured run gave.
struct TCaptura {
    bool Resultado = false;
    std::vector<std::string> Blocos;
    std::string Texto() const {
        std::string texto;
        for (const auto& bloco : Blocos) texto += bloco;
        return texto;
    }
};

TCaptura Executa(const TComando& pComando, const std::string& pArquivo = {}) {
    TCaptura captura;
    captura.Resultado = TFuncoes::get()->ExecComandoECapturaSaida(
        pComando, [&](const std::string& pTexto) { captura.Blocos.push_back(pTexto); }, pArquivo);
    return captura;
}

class ExecComandoTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(TFuncoes::get()->InfoProcessos_ExecComando().empty()); }
    PastaTemporaria pasta;
};

TEST_F(ExecComandoTest, EveryByteOfStdoutAndStderrReachesCallbackAndFileInChunksOfAtMost4096) {
    // 4096 and its multiples end exactly on a chunk boundary; the child
    // alternates stdout and stderr in 10000-byte writes.
    for (const long tamanho : {0L, 1L, 4096L, 3 * 4096L, 5L * 1024 * 1024 + 17}) {
        SCOPED_TRACE(tamanho);
        const std::string arquivo = pasta / "saida.txt";
        teste::EscreveArquivo(arquivo, "conteúdo de uma execução anterior");
        const TCaptura captura = Executa(Filho({"saida", std::to_string(tamanho), "0"}), arquivo);
        EXPECT_TRUE(captura.Resultado);
        const std::string esperado = teste::PadraoSaida(tamanho);
        EXPECT_TRUE(captura.Texto() == esperado) << "callback: " << captura.Texto().size() << " bytes";
        EXPECT_TRUE(LeArquivo(arquivo) == esperado) << "arquivo: " << LeArquivo(arquivo).size() << " bytes";
        for (const auto& bloco : captura.Blocos) EXPECT_LE(bloco.size(), 4096u);
    }
}

TEST_F(ExecComandoTest, SuccessIsExitCodeZeroOnlyAndASignalIsAFailure) {
    struct Caso {
        std::vector<std::string> argumentos;
        bool esperado;
    };
    const std::vector<Caso> casos = {
        {{"saida", "10", "0"}, true},
        {{"saida", "10", "3"}, false},
        {{"sinal", "15"}, false},
        {{"sinal", "9"}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.argumentos.front() + " " + caso.argumentos[1]);
        EXPECT_EQ(Executa(Filho(caso.argumentos)).Resultado, caso.esperado);
        EXPECT_EQ(TFuncoes::get()->ExecComando(Filho(caso.argumentos)), caso.esperado);
    }
    const TComando inexistente{{pasta / "nao-existe"}, {}};
    EXPECT_FALSE(Executa(inexistente).Resultado);
    EXPECT_FALSE(TFuncoes::get()->ExecComando(inexistente));
    EXPECT_FALSE(TFuncoes::get()->ExecComando(TComando{}));
}

TEST_F(ExecComandoTest, ANulByteDropsTheRestOfItsChunk) {
    const std::string arquivo = pasta / "saida.txt";
    const TCaptura captura = Executa(Filho({"nul"}), arquivo);
    EXPECT_TRUE(captura.Resultado);
    EXPECT_EQ(captura.Texto(), "antes");
    EXPECT_EQ(LeArquivo(arquivo), "antes");
}

TEST_F(ExecComandoTest, ArgumentsReachTheChildLiterallyWithoutAShell) {
    const std::string marca = pasta / "f";
    const TCaptura captura =
        Executa(Filho({"args", "x; touch " + marca, "$(touch " + marca + ")", "", "a b", "'q' \"r\" *"}));
    EXPECT_TRUE(captura.Resultado);
    EXPECT_EQ(captura.Texto(), "[x; touch " + marca + "]\n[$(touch " + marca + ")]\n[]\n[a b]\n['q' \"r\" *]\n");
    EXPECT_FALSE(ExisteArquivo(marca));
}

TEST_F(ExecComandoTest, ExtraVariablesReachTheChildEnvironmentReplacingInheritedOnes) {
    ASSERT_EQ(::setenv("TIDEVAULT_TESTE_HERDADA", "valor herdado", 1), 0);
    TComando comando = Filho({"ambiente"});
    comando.Ambiente = {{"ISC_USER", "SYSDBA"},
                        {"ISC_PASSWORD", "s3nh@ com espaço; $(x)"},
                        {"TIDEVAULT_TESTE_HERDADA", "valor novo"}};
    const TCaptura captura = Executa(comando);
    ::unsetenv("TIDEVAULT_TESTE_HERDADA");
    EXPECT_TRUE(captura.Resultado);
    const std::string ambiente = "\n" + captura.Texto();
    const auto vezes = [&](const std::string& linha) {
        size_t n = 0;
        for (size_t p = ambiente.find("\n" + linha); p != std::string::npos; p = ambiente.find("\n" + linha, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(vezes("ISC_USER=SYSDBA\n"), 1u);
    EXPECT_EQ(vezes("ISC_PASSWORD=s3nh@ com espaço; $(x)\n"), 1u);
    EXPECT_EQ(vezes("TIDEVAULT_TESTE_HERDADA="), 1u);
    EXPECT_EQ(vezes("TIDEVAULT_TESTE_HERDADA=valor novo\n"), 1u);
    EXPECT_EQ(vezes("PATH="), 1u);

    // A variable that could not be passed as given starts nothing.
    for (const auto& invalida : std::vector<std::pair<std::string, std::string>>{
             {"A=B", "x"}, {"", "x"}, {"NOME", std::string("a\0b", 3)}}) {
        TComando errado = Filho({"saida", "1", "0"});
        errado.Ambiente = {invalida};
        EXPECT_FALSE(Executa(errado).Resultado);
    }
}

TEST_F(ExecComandoTest, ChildReadsAnEmptyStandardInput) {
    const TCaptura captura = Executa(Filho({"entrada"}));
    EXPECT_TRUE(captura.Resultado);
    EXPECT_EQ(captura.Texto(), "lidos 0");
}

TEST_F(ExecComandoTest, BlankFilePathWritesNoFileAndAnUncreatableOneStartsNothing) {
    const TCaptura semArquivo = Executa(Filho({"saida", "5", "0"}), "   ");
    EXPECT_TRUE(semArquivo.Resultado);
    EXPECT_FALSE(ExisteArquivo("   "));

    const std::string marca = pasta / "iniciado";
    const TComando toca{{"touch", marca}, {}};
    EXPECT_THROW(TFuncoes::get()->ExecComandoECapturaSaida(toca, {}, pasta / "sem-pasta/saida.txt"), EInOutError);
    EXPECT_FALSE(ExisteArquivo(marca));
    EXPECT_TRUE(TFuncoes::get()->ExecComandoECapturaSaida(toca, {}, pasta / "saida.txt"));
    EXPECT_TRUE(ExisteArquivo(marca));
}

TEST_F(ExecComandoTest, RunnerReturnsWhenItsChildEndsEvenIfAGrandchildKeepsTheOutputOpen) {
    const TCaptura captura = Executa(Filho({"neto", "sai"}));
    EXPECT_TRUE(captura.Resultado);
    const std::string texto = captura.Texto();
    ASSERT_EQ(texto.rfind("neto ", 0), 0u) << texto;
    const pid_t neto = std::stoi(texto.substr(5));
    ::kill(neto, SIGKILL);
}

TEST_F(ExecComandoTest, ExceptionFromTheCallbackEndsTheChildAndReachesTheCaller) {
    pid_t pid = 0;
    const auto falha = [&](const std::string&) {
        pid = TFuncoes::get()->InfoProcessos_ExecComando().at(0).ProcessInfo.ProcessId;
        throw std::runtime_error("callback falhou");
    };
    EXPECT_THROW(TFuncoes::get()->ExecComandoECapturaSaida(Filho({"dorme"}), falha), std::runtime_error);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(AguardaFimDoProcesso(pid, 0ms));
}

TEST_F(ExecComandoTest, RegisteredChildCarriesItsExecutablePath) {
    std::vector<TInfoProcesso_ExecComando> vistos;
    const bool resultado = TFuncoes::get()->ExecComandoECapturaSaida(
        Filho({"saida", "1", "0"}), [&](const std::string&) { vistos = TFuncoes::get()->InfoProcessos_ExecComando(); });
    EXPECT_TRUE(resultado);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].ProcessName, teste::ProgramaDeTeste("filho_teste"));
    EXPECT_GT(vistos[0].ProcessInfo.ProcessId, 0);
}

// ---- The stop ---------------------------------------------------------------

// A clock whose pauses are recorded and, while they last, run what the test
// wants to happen during them.
class RelogioDePausas final : public Relogio {
public:
    TDateTime Agora() const override { return 46000.5; }
    void Dorme(std::chrono::milliseconds pDuracao) const override {
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            vPausas.push_back(pDuracao);
        }
        if (vDuranteAPausa) vDuranteAPausa(pDuracao);
    }
    std::vector<std::chrono::milliseconds> Pausas() const {
        std::lock_guard<std::mutex> guarda(vTrava);
        return vPausas;
    }
    std::function<void(std::chrono::milliseconds)> vDuranteAPausa;

private:
    mutable std::mutex vTrava;
    mutable std::vector<std::chrono::milliseconds> vPausas;
};

class FinalizarProcessosTest : public ExecComandoTest {
protected:
    void SetUp() override { DefineRelogio(relogio); }
    void TearDown() override {
        DefineRelogio(nullptr);
        ExecComandoTest::TearDown();
    }

    // Runs the command on a thread of its own and returns once the child
    // has written pSinal; the runner's result comes through the future.
    std::future<bool> IniciaEmOutraThread(const TComando& pComando, const std::string& pSinal) {
        auto pronto = std::make_shared<std::promise<void>>();
        auto futuro = pronto->get_future();
        auto texto = std::make_shared<std::string>();
        auto resultado = std::async(std::launch::async, [=, this] {
            return TFuncoes::get()->ExecComandoECapturaSaida(pComando, [=, this](const std::string& pTexto) {
                const bool antes = texto->find(pSinal) != std::string::npos;
                *texto += pTexto;
                if (!antes && texto->find(pSinal) != std::string::npos) {
                    saida = *texto;
                    pronto->set_value();
                    if (aoSinalizar) aoSinalizar();
                }
            });
        });
        EXPECT_EQ(futuro.wait_for(10s), std::future_status::ready);
        return resultado;
    }

    bool Tenta() { return TFuncoes::get()->ExecComandoECapturaSaida(Filho({"saida", "1", "0"})); }

    std::shared_ptr<RelogioDePausas> relogio = std::make_shared<RelogioDePausas>();
    std::string saida;
    std::function<void()> aoSinalizar;
};

TEST_F(FinalizarProcessosTest, WithoutChildrenBlocksNewStartsForTheGivenSecondsAndNoMore) {
    std::vector<bool> tentativas;
    std::string marca = pasta / "bloqueado.txt";
    relogio->vDuranteAPausa = [&](std::chrono::milliseconds) {
        tentativas.push_back(TFuncoes::get()->ExecComandoECapturaSaida(Filho({"saida", "1", "0"}), {}, marca));
        tentativas.push_back(TFuncoes::get()->ExecComando(Filho({"saida", "1", "0"})));
    };
    TFuncoes::get()->FinalizarProcessos_ExecComando(10);
    EXPECT_EQ(relogio->Pausas(), std::vector<std::chrono::milliseconds>{10000ms});
    EXPECT_EQ(tentativas, (std::vector<bool>{false, false}));
    EXPECT_FALSE(ExisteArquivo(marca));
    EXPECT_TRUE(Tenta());
}

TEST_F(FinalizarProcessosTest, EndsARunningChildWithItsGroupAndItsRunnerFails) {
    auto resultado = IniciaEmOutraThread(Filho({"neto", "espera"}), "pronto\n");
    ASSERT_EQ(saida.rfind("neto ", 0), 0u) << saida;
    const pid_t neto = std::stoi(saida.substr(5));
    const pid_t filho = TFuncoes::get()->InfoProcessos_ExecComando().at(0).ProcessInfo.ProcessId;

    std::vector<bool> tentativas;
    relogio->vDuranteAPausa = [&](std::chrono::milliseconds) { tentativas.push_back(Tenta()); };
    TFuncoes::get()->FinalizarProcessos_ExecComando(10);

    EXPECT_EQ(relogio->Pausas(), (std::vector<std::chrono::milliseconds>{1000ms, 10000ms}));
    EXPECT_EQ(tentativas, (std::vector<bool>{false, false}));
    ASSERT_EQ(resultado.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(resultado.get());
    EXPECT_TRUE(AguardaFimDoProcesso(filho, 5s));
    EXPECT_TRUE(AguardaFimDoProcesso(neto, 5s));
    if (!AguardaFimDoProcesso(neto, 0ms)) ::kill(neto, SIGKILL);
    EXPECT_TRUE(Tenta());
}

TEST_F(FinalizarProcessosTest, NegativeCountEndsChildrenWithoutBlocking) {
    auto resultado = IniciaEmOutraThread(Filho({"dorme"}), "pronto\n");
    std::vector<bool> tentativas;
    relogio->vDuranteAPausa = [&](std::chrono::milliseconds) { tentativas.push_back(Tenta()); };
    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    // Only the pause after the list became empty; nothing is refused.
    EXPECT_EQ(relogio->Pausas(), std::vector<std::chrono::milliseconds>{1000ms});
    EXPECT_EQ(tentativas, std::vector<bool>{true});
    ASSERT_EQ(resultado.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(resultado.get());

    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    EXPECT_EQ(relogio->Pausas().size(), 1u);
}

TEST_F(FinalizarProcessosTest, AChildTheStopRemovedFailsEvenWhenItHadExitedWithZero) {
    // The runner is held inside its callback while its child exits with 0;
    // the stop then finds the entry and removes it.
    std::promise<void> solta;
    auto soltou = solta.get_future().share();
    aoSinalizar = [soltou] { soltou.wait(); };
    auto resultado = IniciaEmOutraThread(Filho({"pronto_sai"}), "pronto\n");
    const pid_t filho = TFuncoes::get()->InfoProcessos_ExecComando().at(0).ProcessInfo.ProcessId;
    ASSERT_TRUE(AguardaFimDoProcesso(filho, 5s));

    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    solta.set_value();
    ASSERT_EQ(resultado.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(resultado.get());
}

}  // namespace
}  // namespace tv
