// A settings store that others may read, as the real program meets it: one
// Alerta at the start naming the file and its mode, and the service runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "e2e/InstalacaoServico.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;

TEST(ConfiguracoesLegiveisTest, AStoreOthersMayReadIsOneAlertaAndTheServiceRuns) {
    InstalacaoServico instalacao;
    ASSERT_EQ(::chmod(instalacao.ArquivoRegistro().c_str(), 0644), 0);
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 30s)) << instalacao.Log();
    const std::string alerta = "ALERTA : [*] O arquivo de configurações \"" + instalacao.ArquivoRegistro() +
                               "\" tem o modo 0644: outros usuários podem acessá-lo";
    const std::string log = instalacao.Log();
    const size_t primeiro = log.find(alerta);
    EXPECT_NE(primeiro, std::string::npos) << log;
    EXPECT_EQ(log.find(alerta, primeiro + 1), std::string::npos) << "one per start";
    struct stat info {};
    ASSERT_EQ(::stat(instalacao.ArquivoRegistro().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << "never changed by the service";
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0);
}

}  // namespace
}  // namespace tv::teste::e2e
