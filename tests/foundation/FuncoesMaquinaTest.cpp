// Machine facts (smoke tests: the values belong to the machine) and the
// empty-folder test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/Funcoes.h"
#include "foundation/InfoMaquina.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"
#include "support/VariavelAmbiente.h"

namespace tv {
namespace {

using F = TFuncoes;
using teste::VariavelAmbiente;


TEST(FuncoesMaquinaTest, NamesComeFromTheEnvironmentAndTheSystem) {
    {
        VariavelAmbiente host("HOSTNAME", "estacao-07");
        // With no value for USER the user name is taken from LOGNAME; the next block gives USER a
        // value and that one is returned.
        VariavelAmbiente usuario("USER", nullptr);
        VariavelAmbiente login("LOGNAME", "operador");
        EXPECT_EQ(F::RetornaNomeMaquina(), "estacao-07");
        EXPECT_EQ(F::RetornaNomeUsuarioMaquina(), "operador");
    }
    {
        // Without HOSTNAME this function answers with empty text, while NomeComputador below must
        // still give a name.
        VariavelAmbiente host("HOSTNAME", nullptr);
        VariavelAmbiente usuario("USER", "backup");
        EXPECT_EQ(F::RetornaNomeMaquina(), "");
        EXPECT_EQ(F::RetornaNomeUsuarioMaquina(), "backup");
    }
    EXPECT_EQ(F::NomeComputador(), TInfoMaquina::get().NomeMaquina());
    EXPECT_FALSE(F::NomeComputador().empty());
    EXPECT_LE(F::NomeComputador().size(), 15u);
    EXPECT_FALSE(F::UsuarioLogadoWindows().empty());
    // Only the account with effective id 0 has a name known beforehand; for others the test can
    // ask just for some text.
    if (::geteuid() == 0) {
        EXPECT_EQ(F::UsuarioLogadoWindows(), "root");
    }
    EXPECT_EQ(F::RetornaIPLocalMaquina(), TInfoMaquina::get().IPMaquina());
}

TEST(FuncoesMaquinaTest, SystemFolderMemoryProcessorAndSystemName) {
    const std::string sistema = F::PathSystem();
    ASSERT_FALSE(sistema.empty());
    EXPECT_EQ(sistema.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(sistema)) << sistema;

    const int32_t total = F::RetornaTotalMemoriaRAMEmMegabytes();
    const int32_t uso = F::RetornaUsoMemoriaRAMEmMegabytes();
    EXPECT_GT(total, 0);
    EXPECT_GT(uso, 0);
    EXPECT_LE(uso, total);

    EXPECT_NE(F::RetornaModeloCPU(), "Erro ao obter informações da CPU");
    const std::string so = F::RetornaSistemaOperacionalMaquina();
    EXPECT_FALSE(so.empty());
    // rfind with position 0 matches only at the start, so any result but 0 means the text does not
    // begin with the error prefix.
    EXPECT_NE(so.rfind("Erro: ", 0), 0u) << so;
    EXPECT_EQ(so.find('"'), std::string::npos) << so;

    teste::GuardaRelogio relogio(EncodeDate(2026, 12, 14));  // the pause between readings costs nothing
    const int32_t cpu = F::RetornaPorcetagemUsoCPU();
    EXPECT_GE(cpu, 0);
    EXPECT_LE(cpu, 100);
}

TEST(FuncoesMaquinaTest, DiskSerials) {
    const std::string smart = F::SerialSmart();
    EXPECT_LE(smart.size(), 20u);
    // The serial may be a cut form of the disk's full one, so only its own length is compared: 20
    // characters against the first 20. An empty serial passes too.
    EXPECT_EQ(smart, SerialPrimeiroDiscoFixo("/sys/block").substr(0, smart.size()));
    const std::string volume = F::SerialVolume();
    EXPECT_TRUE(volume.empty() || volume.size() == 8u) << volume;
    // The volume serial stands in only when the disk gives none.
    EXPECT_EQ(F::SerialNumHd(), smart.empty() ? volume : smart);
    F::LigaDesligaCapsLock(true);  // nothing to switch on a service
}

TEST(FuncoesMaquinaTest, EmptyFolderTest) {
    teste::PastaTemporaria pasta;
    EXPECT_TRUE(F::ValidaDiretorioVazio(pasta.Caminho()));
    // A missing folder counts as empty, and so does the path of a plain file further down, so true
    // does not prove that a folder exists.
    EXPECT_TRUE(F::ValidaDiretorioVazio(pasta / "nao-existe"));
    std::filesystem::create_directory(pasta / "sub");
    // A subfolder is content even when it holds nothing itself.
    EXPECT_FALSE(F::ValidaDiretorioVazio(pasta.Caminho()));
    EXPECT_TRUE(F::ValidaDiretorioVazio(pasta / "sub"));
    teste::EscreveArquivo(pasta / "sub/a.txt", "x");
    EXPECT_FALSE(F::ValidaDiretorioVazio(pasta / "sub"));
    EXPECT_TRUE(F::ValidaDiretorioVazio(pasta / "sub/a.txt"));
}

}  // namespace
}  // namespace tv
