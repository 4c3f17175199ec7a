// The tests' temporary folders go also when their owner never unwinds: a
// process that ends through exit() removes every folder it made (a death
// test's child runs its test again and leaves through std::exit; a folder
// made once per process is never destroyed), while a forked child leaves
// its parent's folders alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {
namespace {

TEST(PastaTemporariaTest, AProcessEndingThroughExitRemovesEveryFolderItMade) {
    // The child starts afresh and runs this test again up to the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const PastaTemporaria fora;
    const VariavelAmbiente tmpdir("TMPDIR", fora.Caminho());
    EXPECT_EXIT(
        {
            static const PastaTemporaria* const umaPorProcesso = new PastaTemporaria;
            const RegistroTeste registro;  // a settings store whose scope is never left
            std::exit(umaPorProcesso && !registro.Caminho().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ConteudoPasta(fora.Caminho()), std::vector<std::string>{});
}

TEST(PastaTemporariaTest, AForkedChildLeavesItsParentsFoldersAlone) {
    const PastaTemporaria pasta;
    const pid_t filho = ::fork();
    ASSERT_NE(filho, -1);
    if (filho == 0) {
        RemovePastasDoProcesso();  // what the child's exit() would run
        ::_exit(0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    EXPECT_TRUE(std::filesystem::is_directory(pasta.Caminho()));
}

}  // namespace
}  // namespace tv::teste
