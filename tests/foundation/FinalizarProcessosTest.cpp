// Ending the runner's children at a stop: each running child ends with its
// group and its run fails, and new starts are blocked for the given seconds.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "foundation/ApoioExecComando.h"
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "support/PadraoSaida.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

// ---- The stop ---------------------------------------------------------------

// A clock whose pauses are recorded and, while they last, run what the test
// wants to happen during them.
class RelogioDePausas final : public Relogio {
public:
    TDateTime Agora() const override { return 46000.5; }
    // Records the pause and returns without sleeping, so stops of many seconds take no real time.
    // The lock is released before the callback runs; a callback that asked for Pausas() would
    // otherwise deadlock on it.
    void Dorme(std::chrono::milliseconds pDuracao) const override {
        {
            std::lock_guard<std::mutex> guarda(vTrava);
            vPausas.push_back(pDuracao);
        }
        if (vDuranteAPausa) vDuranteAPausa(pDuracao);
    }
    // Returns a copy taken under the lock, so a pause recorded later by another thread cannot
    // change what the test is comparing.
    std::vector<std::chrono::milliseconds> Pausas() const {
        std::lock_guard<std::mutex> guarda(vTrava);
        return vPausas;
    }
    // Read without the lock, so it must be set before the stop begins. It runs on the thread that
    // is pausing, which holds the stop in its pause until it returns.
    std::function<void(std::chrono::milliseconds)> vDuranteAPausa;

private:
    // Mutable, like the list below, because Dorme is const in the interface and still has to
    // record.
    mutable std::mutex vTrava;
    mutable std::vector<std::chrono::milliseconds> vPausas;
};

class FinalizarProcessosTest : public ExecComandoTest {
protected:
    void SetUp() override { DefineRelogio(relogio); }
    void TearDown() override {
        // The test clock is taken out before the base class cleans up, so that cleanup does not
        // run the callback, which refers to the test's local variables.
        DefineRelogio(nullptr);
        ExecComandoTest::TearDown();
    }

    // True only if a new child could start and its run succeeded, so during a stop it tells
    // whether starts are blocked.
    bool Tenta() { return TFuncoes::get()->ExecComandoECapturaSaida(Filho({"saida", "1", "0"})); }

    std::shared_ptr<RelogioDePausas> relogio = std::make_shared<RelogioDePausas>();
};

TEST_F(FinalizarProcessosTest, WithoutChildrenBlocksNewStartsForTheGivenSecondsAndNoMore) {
    std::vector<bool> tentativas;
    std::string marca = pasta / "bloqueado.txt";
    TResultadoExecucao bloqueado;
    // The pause is the only time in which the block can be observed:
    // FinalizarProcessos_ExecComando returns after it has been lifted.
    relogio->vDuranteAPausa = [&](std::chrono::milliseconds) {
        tentativas.push_back(
            TFuncoes::get()->ExecComandoECapturaSaida(Filho({"saida", "1", "0"}), {}, marca, {}, &bloqueado));
        tentativas.push_back(TFuncoes::get()->ExecComando(Filho({"saida", "1", "0"})));
    };
    TFuncoes::get()->FinalizarProcessos_ExecComando(10);
    // With no child to end, the stop goes straight to the blocking pause: 10 seconds give 10000 ms
    // and no 1000 ms pause comes before it.
    EXPECT_EQ(relogio->Pausas(), std::vector<std::chrono::milliseconds>{10000ms});
    EXPECT_EQ(tentativas, (std::vector<bool>{false, false}));
    EXPECT_EQ(bloqueado.Fim, TFimExecucao::Bloqueado);
    EXPECT_EQ(bloqueado.Motivo, "Novos processos estão bloqueados pela parada do serviço.");
    // The refusal comes before the file named in the call is created.
    EXPECT_FALSE(ExisteArquivo(marca));
    EXPECT_TRUE(Tenta());
}

TEST_F(FinalizarProcessosTest, EndsARunningChildWithItsGroupAndItsRunnerFails) {
    auto resultado = IniciaEmOutraThread(Filho({"neto", "espera"}), "pronto\n");
    ASSERT_EQ(saida.rfind("neto ", 0), 0u) << saida;
    // The output starts with "neto " and the process number. Skipping those 5 characters leaves
    // the number, and stoi stops at the first character that is not a digit.
    const pid_t neto = std::stoi(saida.substr(5));
    // The child's number must be taken before the stop, which removes the entry from the list;
    // at(0) throws if nothing is running.
    const pid_t filho = TFuncoes::get()->InfoProcessos_ExecComando().at(0).ProcessInfo.ProcessId;

    std::vector<bool> tentativas;
    relogio->vDuranteAPausa = [&](std::chrono::milliseconds) { tentativas.push_back(Tenta()); };
    TFuncoes::get()->FinalizarProcessos_ExecComando(10);

    // The 1000 ms pause follows the end of the children and the 10000 ms one is the block. Both
    // attempts are refused, so the block is already in force during the first pause.
    EXPECT_EQ(relogio->Pausas(), (std::vector<std::chrono::milliseconds>{1000ms, 10000ms}));
    EXPECT_EQ(tentativas, (std::vector<bool>{false, false}));
    const TResultadoExecucao fim = Resultado(resultado);
    EXPECT_EQ(fim.Fim, TFimExecucao::EncerradoPelaParada);
    EXPECT_EQ(fim.Motivo, "O processo foi encerrado pela parada do serviço.");
    EXPECT_TRUE(AguardaFimDoProcesso(filho, 5s));
    EXPECT_TRUE(AguardaFimDoProcesso(neto, 5s));
    // Cleanup for a failed run: a grandchild that survived the stop must not outlive the test.
    if (!AguardaFimDoProcesso(neto, 0ms)) ::kill(neto, SIGKILL);
    EXPECT_TRUE(Tenta());
}

// A negative count still ends the children but skips the blocking, so the attempt made during the
// one remaining pause succeeds.
TEST_F(FinalizarProcessosTest, NegativeCountEndsChildrenWithoutBlocking) {
    auto resultado = IniciaEmOutraThread(Filho({"dorme"}), "pronto\n");
    std::vector<bool> tentativas;
    relogio->vDuranteAPausa = [&](std::chrono::milliseconds) { tentativas.push_back(Tenta()); };
    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    // Only the pause after the list became empty; nothing is refused.
    EXPECT_EQ(relogio->Pausas(), std::vector<std::chrono::milliseconds>{1000ms});
    EXPECT_EQ(tentativas, std::vector<bool>{true});
    EXPECT_FALSE(Resultado(resultado).Sucesso());

    // With neither children nor a block there is nothing to wait for: the count stays at the 1
    // pause of the first stop.
    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    EXPECT_EQ(relogio->Pausas().size(), 1u);
}

TEST_F(FinalizarProcessosTest, AChildTheStopRemovedFailsEvenWhenItHadExitedWithZero) {
    // The runner is held inside its callback while its child exits with 0;
    // the stop then finds the entry and removes it.
    std::promise<void> solta;
    // Shared because the callback is kept in a copyable function object, and a plain future cannot
    // be copied.
    auto soltou = solta.get_future().share();
    aoSinalizar = [soltou] { soltou.wait(); };
    auto resultado = IniciaEmOutraThread(Filho({"pronto_sai"}), "pronto\n");
    const pid_t filho = TFuncoes::get()->InfoProcessos_ExecComando().at(0).ProcessInfo.ProcessId;
    // The child must have exited before the stop, so that the failure below comes from the removed
    // entry and not from a signal.
    ASSERT_TRUE(AguardaFimDoProcesso(filho, 5s));

    // The order matters. Releasing the runner first would let it collect the zero exit and report
    // success, and asking for the result before the release would wait forever.
    TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
    solta.set_value();
    EXPECT_EQ(Resultado(resultado).Fim, TFimExecucao::EncerradoPelaParada);
}

}  // namespace
}  // namespace tv
