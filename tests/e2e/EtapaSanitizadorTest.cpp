// The AddressSanitizer stage's runner (scripts/asan-por-suite.sh) on a small
// GoogleTest program built with AddressSanitizer whose suites leak into
// each other (tests/programs/suites_que_vazam.cpp): a suite whose process
// fails in any way fails the stage with that process's output shown, though
// each of its tests passes alone; the tests the runner names as needing a
// process of their own run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ExecutaPrograma.h"

namespace tv::teste::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path ProgramaQueVaza = TIDEVAULT_SUITES_QUE_VAZAM;
const std::vector<std::string> SuitesQueVazam = {"LimpaTest",           "UsoAposLiberarTest",
                                                 "VazamentoNaSaidaTest", "EstadoCarregadoTest",
                                                 "SaidaPrematuraTest",   "UmBackupPorVezTest"};

// The runner on the program with only pSuites left in.
ResultadoPrograma RodaEtapa(const std::vector<std::string>& pSuites) {
    std::string excluidos;
    for (const auto& suite : SuitesQueVazam)
        if (std::find(pSuites.begin(), pSuites.end(), suite) == pSuites.end())
            excluidos += (excluidos.empty() ? "" : ":") + suite + ".*";
    return ExecutaPrograma({(fs::path(TIDEVAULT_SOURCE_DIR) / "scripts/asan-por-suite.sh").string(), excluidos,
                            ProgramaQueVaza.parent_path().string(), ProgramaQueVaza.filename().string()},
                           {{"ASAN_OPTIONS", "detect_leaks=1"}});
}

TEST(EtapaSanitizadorTest, ASuiteWhoseTestsLeakIntoEachOtherFailsTheStageWithItsOutput) {
    struct Caso {
        std::string Suite;
        std::string NaSaida;  // in the failed process's output, shown by the stage
    };
    const std::vector<Caso> casos = {
        {"UsoAposLiberarTest", "ERROR: AddressSanitizer: heap-use-after-free"},
        {"VazamentoNaSaidaTest", "ERROR: LeakSanitizer: detected memory leaks"},
        {"EstadoCarregadoTest", "[  FAILED  ] EstadoCarregadoTest.EsperaOPadrao"},
        {"SaidaPrematuraTest", "[ RUN      ] SaidaPrematuraTest.Sai"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Suite);
        const ResultadoPrograma resultado = RodaEtapa({"LimpaTest", caso.Suite});
        EXPECT_NE(resultado.Codigo, 0) << resultado.Saida;
        EXPECT_NE(resultado.Saida.find("asan: FAILED " + caso.Suite + " "), std::string::npos) << resultado.Saida;
        EXPECT_NE(resultado.Saida.find(caso.NaSaida), std::string::npos) << resultado.Saida;
        EXPECT_NE(resultado.Saida.find("asan: ok LimpaTest (2 tests)"), std::string::npos) << resultado.Saida;
        EXPECT_NE(resultado.Saida.find("asan: 2 processes run, 1 failed"), std::string::npos) << resultado.Saida;
    }
}

TEST(EtapaSanitizadorTest, TheTestsThatNeedAProcessOfTheirOwnRunAlone) {
    const ResultadoPrograma resultado = RodaEtapa({"LimpaTest", "UmBackupPorVezTest"});
    EXPECT_EQ(resultado.Codigo, 0) << resultado.Saida;
    for (const std::string linha :
         {"asan: ok LimpaTest (2 tests)", "asan: ok UmBackupPorVezTest (1 tests)",
          "asan: ok UmBackupPorVezTest.TheStopEndsGbakAndLeavesTheRunForTheNextStart (1 tests)",
          "asan: ok UmBackupPorVezTest.NoWorkingControllerIsMadeOnceTheStopBegan (1 tests)",
          "asan: 4 processes run, 0 failed"})
        EXPECT_NE(resultado.Saida.find(linha + "\n"), std::string::npos) << linha << "\n" << resultado.Saida;
}

}  // namespace
}  // namespace tv::teste::e2e
