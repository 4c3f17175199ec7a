// The setup tool, run as the installation runs it: a child process that
// merges packaging/registry-defaults.json into the store the environment
// names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/RegistroArquivo.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

using teste::LeArquivo;

const std::string Definicoes = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes";

// How many values the installation defaults hold.
int ValoresPadrao() {
    std::ifstream arquivo(teste::CaminhoPadroesRegistro());
    const nlohmann::json padroes = nlohmann::json::parse(arquivo);
    int total = 0;
    for (const auto& valores : padroes) total += static_cast<int>(valores.size());
    return total;
}

struct Resultado {
    int codigo = -1;
    std::string saida;  // stdout and stderr together
};

Resultado ExecutaSetup(const std::string& pRegistro, const std::string& pPadroes) {
    int tubo[2];
    if (::pipe(tubo) != 0) return {};
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::dup2(tubo[1], 1);
        ::dup2(tubo[1], 2);
        ::close(tubo[0]);
        ::setenv(TRegistroArquivo::VariavelCaminho, pRegistro.c_str(), 1);
        ::execl(TIDEVAULT_SETUP_TOOL, TIDEVAULT_SETUP_TOOL, pPadroes.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(tubo[1]);
    Resultado resultado;
    char bloco[512];
    ssize_t n;
    while ((n = ::read(tubo[0], bloco, sizeof bloco)) > 0) resultado.saida.append(bloco, static_cast<size_t>(n));
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    resultado.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return resultado;
}

class ConfiguracaoInicialTest : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    const std::string registro = pasta / "etc/qvx/registry.json";
};

TEST_F(ConfiguracaoInicialTest, FreshInstallationGetsEveryDefaultInAPrivateFile) {
    const Resultado r = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    ASSERT_EQ(r.codigo, 0) << r.saida;
    EXPECT_EQ(r.saida, "tidevault-setup: " + std::to_string(ValoresPadrao()) + " value(s) added to " + registro + "\n");

    const TConteudoRegistro c = TRegistroArquivo(registro).Le();
    EXPECT_EQ(c.Valor(Definicoes, "UsuarioPadraoBD")->Texto, "SYSDBA");
    EXPECT_EQ(c.Valor(Definicoes, "ChaveRegistroAlternativa")->Texto, "Vandoro");
    EXPECT_EQ(c.Valor(Definicoes, "SenhaPadraoBD")->Texto,
              TRegistroArquivo(teste::CaminhoPadroesRegistro()).Le().Valor(Definicoes, "SenhaPadraoBD")->Texto);
    struct stat info;
    ASSERT_EQ(::stat(registro.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ConfiguracaoInicialTest, OperatorValuesSurviveAndOnlyMissingOnesAreAdded) {
    TRegistroArquivo(registro).Altera([](TConteudoRegistro& c) {
        c.GravaValor("software\\qvx zavevezodev\\vandoro tide vault\\definicoes", "senhapadraobd",
                     TValorRegistro::DeTexto("trocada pelo operador"));
        c.GravaValor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "CaminhoBD",
                     TValorRegistro::DeTexto("/dados/VandoroBackup.FB"));
        return true;
    });
    const Resultado r = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    ASSERT_EQ(r.codigo, 0) << r.saida;
    EXPECT_EQ(r.saida,
              "tidevault-setup: " + std::to_string(ValoresPadrao() - 1) + " value(s) added to " + registro + "\n");

    const TConteudoRegistro c = TRegistroArquivo(registro).Le();
    EXPECT_EQ(c.Valor(Definicoes, "SenhaPadraoBD")->Texto, "trocada pelo operador");
    EXPECT_EQ(c.Valor(Definicoes, "UsuarioPadraoBD")->Texto, "SYSDBA");
    EXPECT_EQ(c.Valor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "CaminhoBD")->Texto,
              "/dados/VandoroBackup.FB");

    EXPECT_EQ(ExecutaSetup(registro, teste::CaminhoPadroesRegistro()).saida,
              "tidevault-setup: 0 value(s) added to " + registro + "\n");
}

TEST_F(ConfiguracaoInicialTest, FailuresEndWithAnErrorAndTouchNothing) {
    const Resultado semPadroes = ExecutaSetup(registro, pasta / "ausente.json");
    EXPECT_EQ(semPadroes.codigo, 1);
    EXPECT_NE(semPadroes.saida.find("ausente.json\" not found"), std::string::npos) << semPadroes.saida;

    ::mkdir((pasta / "etc").c_str(), 0700);
    ::mkdir((pasta / "etc/qvx").c_str(), 0700);
    teste::EscreveArquivo(registro, "{ quebrado");
    const Resultado invalido = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    EXPECT_EQ(invalido.codigo, 1);
    EXPECT_NE(invalido.saida.find("O arquivo de registro \"" + registro + "\" é inválido"), std::string::npos)
        << invalido.saida;
    EXPECT_EQ(LeArquivo(registro), "{ quebrado");
}

}  // namespace
}  // namespace tv
