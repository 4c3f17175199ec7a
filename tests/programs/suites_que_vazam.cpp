// A GoogleTest program for the test of the sanitizer stage's runner
// (scripts/asan-por-suite.sh), built with AddressSanitizer: in each suite
// but LimpaTest a test leaves something behind that only a later test of
// the same process turns into a failure, so every test passes alone and the
// suite fails when its tests share a process. UmBackupPorVezTest holds tests
// with the names the runner lists as needing a process of their own; they
// fail unless they run first in their process.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(LimpaTest, Soma) { EXPECT_EQ(1 + 1, 2); }
TEST(LimpaTest, Produto) { EXPECT_EQ(2 * 3, 6); }

// Memory the first test freed, read by the second (heap-use-after-free).
int* Liberado = nullptr;
TEST(UsoAposLiberarTest, LiberaEGuardaOEndereco) {
    Liberado = new int(7);
    delete Liberado;
}
TEST(UsoAposLiberarTest, LeOQueFicou) {
    if (Liberado) {
        EXPECT_EQ(*Liberado, 7);
    }
}

// A block the first test keeps reachable and the second forgets: a leak
// LeakSanitizer finds only when the process ends, after every test passed.
int* volatile Guardado = nullptr;
TEST(VazamentoNaSaidaTest, Guarda) { Guardado = new int[64](); }
TEST(VazamentoNaSaidaTest, Esquece) { Guardado = nullptr; }

// A process-wide setting the first test changes and does not restore.
bool Ajustado = false;
TEST(EstadoCarregadoTest, MudaOAjuste) { Ajustado = true; }
TEST(EstadoCarregadoTest, EsperaOPadrao) { EXPECT_FALSE(Ajustado); }

// A test that ends its process with status 0: the tests after it never run.
TEST(SaidaPrematuraTest, Sai) { std::exit(0); }
TEST(SaidaPrematuraTest, NuncaRoda) { SUCCEED(); }

// How many tests ran in this process before the running one (which counts
// itself as passed so far).
int TestesAntes() {
    const ::testing::UnitTest& unidade = *::testing::UnitTest::GetInstance();
    return unidade.successful_test_count() + unidade.failed_test_count() + unidade.skipped_test_count() - 1;
}
TEST(UmBackupPorVezTest, TheStopEndsGbakAndLeavesTheRunForTheNextStart) { EXPECT_EQ(TestesAntes(), 0); }
TEST(UmBackupPorVezTest, TheSecondStartsOnlyAfterTheFirstIsHandedOver) { SUCCEED(); }
TEST(UmBackupPorVezTest, NoWorkingControllerIsMadeOnceTheStopBegan) { EXPECT_EQ(TestesAntes(), 0); }

}  // namespace
