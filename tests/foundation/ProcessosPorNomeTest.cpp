// Processes found by their full executable name, and ending one by its pid
// with its whole tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/Funcoes.h"
#include "platform/PastaAplicacao.h"
#include "platform/ProcessosDoSistema.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::AguardaFimDoProcesso;
using teste::PastaTemporaria;

// A copy of the helper program under a name of its own, longer than the 15
// characters that /proc/<pid>/comm keeps, so that parallel tests never see
// one another's processes.
class ProcessosPorNomeTest : public ::testing::Test {
protected:
    // The pid in the name keeps two runs of this test apart. copy_file carries the file's
    // attributes over as well as its contents, so the copy can be executed like the original.
    void SetUp() override {
        nome = "programa-de-teste-com-nome-longo-" + std::to_string(::getpid());
        copia = pasta / nome;
        std::filesystem::copy_file(teste::ProgramaDeTeste("filho_teste"), copia);
    }
    // Runs after a failed ASSERT too. A wait of 0ms just asks whether the process has already
    // ended; one that still runs is killed here, before the fixture's members, the folder among
    // them, are destroyed.
    void TearDown() override {
        for (const pid_t pid : iniciados)
            if (!AguardaFimDoProcesso(pid, 0ms)) ::kill(pid, SIGKILL);
    }
    pid_t Inicia(const std::string& pModo) {
        const pid_t pid = static_cast<pid_t>(TFuncoes::CriaProcesso(TComando{{copia, pModo, "espera"}, {}}));
        // A pid that is not positive must stay out of the list: kill reads 0 as the caller's own
        // process group and -1 as every process it may signal, so TearDown would hit the test run
        // itself.
        if (pid > 0) iniciados.push_back(pid);
        return pid;
    }
    // The children of pPai, once at least one shows up.
    std::vector<pid_t> Filhos(pid_t pPai) {
        // The parent needs time to start its child, so the process list is read again and again
        // for up to 5 s. The first non-empty answer is returned, and a timeout gives an empty
        // vector.
        for (auto limite = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < limite;) {
            std::vector<pid_t> filhos;
            for (const auto& processo : ListaProcessos())
                if (processo.Pai == pPai) filhos.push_back(processo.Pid);
            if (!filhos.empty()) return filhos;
            std::this_thread::yield();
        }
        return {};
    }

    PastaTemporaria pasta;
    std::string nome;
    std::string copia;
    std::vector<pid_t> iniciados;
};

TEST_F(ProcessosPorNomeTest, CountsAndFindsProcessesByTheirFullExecutableName) {
    const pid_t primeiro = Inicia("dorme");
    const pid_t segundo = Inicia("dorme");
    ASSERT_GT(primeiro, 0);
    ASSERT_GT(segundo, 0);
    // The new image may take a moment to replace the forked one.
    for (auto limite = std::chrono::steady_clock::now() + 5s;
         TFuncoes::QuantidaProcessoRodando(nome) < 2 && std::chrono::steady_clock::now() < limite;)
        std::this_thread::yield();

    std::string maiusculo = nome;
    std::transform(maiusculo.begin(), maiusculo.end(), maiusculo.begin(), ::toupper);
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(nome), 2);
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(maiusculo), 2);
    // The name cut to 15 characters must not match, which shows that the count compares whole
    // names; an empty name matches no process either.
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(nome.substr(0, 15)), 0);
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(""), 0);
    EXPECT_GE(TFuncoes::QuantidaProcessoRodando(NomeExecutavel()), 1);

    // Here a part of the name in another case is enough, but it must belong to the given pid: the
    // test's own pid does not match.
    EXPECT_TRUE(TFuncoes::ProcessoExiste("NOME-LONGO", primeiro));
    EXPECT_FALSE(TFuncoes::ProcessoExiste("NOME-LONGO", ::getpid()));
    EXPECT_FALSE(TFuncoes::ProcessoExiste(nome, -1));

    EXPECT_EQ(TFuncoes::RetornaNomeProcessoDoPID(static_cast<int32_t>(primeiro)), copia);
    EXPECT_EQ(TFuncoes::RetornaNomeProcessoDoPID(static_cast<uint32_t>(primeiro)), copia);
    EXPECT_EQ(TFuncoes::RetornaNomeProcessoDoProcessInformation({::getpid()}), CaminhoExecutavel());
    // Pids 0 and -5 name no process and give an empty text instead of an error.
    EXPECT_EQ(TFuncoes::RetornaNomeProcessoDoProcessInformation({0}), "");
    EXPECT_EQ(TFuncoes::RetornaNomeProcessoDoPID(int32_t{-5}), "");

    TFuncoes::FinalizarProcessoPeloNome(maiusculo);
    EXPECT_TRUE(AguardaFimDoProcesso(primeiro, 5s));
    EXPECT_TRUE(AguardaFimDoProcesso(segundo, 5s));
    EXPECT_EQ(TFuncoes::QuantidaProcessoRodando(nome), 0);
}

TEST_F(ProcessosPorNomeTest, EndingByPidEndsTheWholeTree) {
    const pid_t filho = Inicia("neto");
    ASSERT_GT(filho, 0);
    const std::vector<pid_t> netos = Filhos(filho);
    ASSERT_EQ(netos.size(), 1u);
    // Inicia knows just the direct child, so the grandchild is added by hand; TearDown then ends
    // it if the call under test leaves it running.
    iniciados.push_back(netos[0]);

    // Neither 0 nor -1 may reach kill as a target, since both stand for groups of processes there.
    // The child still running afterwards shows that both calls did nothing to it.
    TFuncoes::FinalizarProcessoPeloPID(0);
    TFuncoes::FinalizarProcessoPeloPID(-1);
    EXPECT_FALSE(AguardaFimDoProcesso(filho, 0ms));

    TFuncoes::FinalizarProcessoPeloPID(filho);
    EXPECT_TRUE(AguardaFimDoProcesso(filho, 5s));
    EXPECT_TRUE(AguardaFimDoProcesso(netos[0], 5s));
}

}  // namespace
}  // namespace tv
