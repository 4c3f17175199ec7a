// A cloud address over http, as the real program meets it in its service
// database: one Alerta at the start naming the address, and the service runs
// and uses it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "e2e/InstalacaoServico.h"

namespace tv::teste::e2e {
namespace {

using namespace std::chrono_literals;

TEST(NuvemSemCriptografiaTest, AnHttpCloudAddressIsOneAlertaPerStartAndStillUsed) {
    InstalacaoServico instalacao;
    ASSERT_EQ(instalacao.Nuvem().Url().rfind("http://", 0), 0u);
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog("O serviço Vandoro Tide Vault foi inicializado.", 30s)) << instalacao.Log();
    const std::string alerta = "ALERTA : [TVandoroTidevaultService        ] O endereço do QVX Cloud (configuração "
                               "URLQVXCLOUD) \"" +
                               instalacao.Nuvem().Url() + "\" não usa https: ";
    // The first backup tick reports the plans to that address.
    EXPECT_TRUE(instalacao.AguardaNoLog("Atualiza Backups enviado: ", 30s)) << instalacao.Log();
    const std::string log = instalacao.Log();
    const size_t primeiro = log.find(alerta);
    EXPECT_NE(primeiro, std::string::npos) << log;
    EXPECT_EQ(log.find(alerta, primeiro + 1), std::string::npos) << "one per start";
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0);
}

}  // namespace
}  // namespace tv::teste::e2e
