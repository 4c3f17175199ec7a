// The setup tool, run as the installation runs it: a child process that
// merges packaging/registry-defaults.json into the store the environment
// names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/RegistroArquivo.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

using teste::LeArquivo;

const std::string Definicoes = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes";

// How many values a fresh installation gets: those of the defaults file and
// the archive key that the tool makes.
int ValoresPadrao() {
    // The file is a JSON object of keys, each holding an object of values, and the sizes of the
    // inner objects are summed. Keys with 3 and 1 values would give 4, plus the drawn archive key
    // makes 5. Counting from the file keeps the tests right when a default is added.
    std::ifstream arquivo(teste::CaminhoPadroesRegistro());
    const nlohmann::json padroes = nlohmann::json::parse(arquivo);
    int total = 0;
    for (const auto& valores : padroes) total += static_cast<int>(valores.size());
    return total + 1;
}

// The defaults file goes in as an argument and the store's path through the environment, which is
// set for the child process.
teste::ResultadoPrograma ExecutaSetup(const std::string& pRegistro, const std::string& pPadroes) {
    return teste::ExecutaPrograma({TIDEVAULT_SETUP_TOOL, pPadroes}, {{TRegistroArquivo::VariavelCaminho, pRegistro}});
}

class ConfiguracaoInicialTest : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    // Must be declared after pasta, since members are initialised in that order and this one is
    // built from it. The folders etc and etc/qvx do not exist at first, so a fresh run also shows
    // that they get created.
    const std::string registro = pasta / "etc/qvx/registry.json";

    static std::string ChaveArquivo(const std::string& pRegistro) {
        // Reads the store anew on each call, so it sees what the child process has just written. A
        // missing value gives an empty string, which the pattern for a drawn key does not match.
        const TConteudoRegistro conteudo = TRegistroArquivo(pRegistro).Le();
        const TValorRegistro* valor = conteudo.Valor(Definicoes, "ChaveArquivoBackup");
        return valor ? valor->Texto : "";
    }
};

TEST_F(ConfiguracaoInicialTest, FreshInstallationGetsEveryDefaultInAPrivateFile) {
    const teste::ResultadoPrograma r = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    ASSERT_EQ(r.Codigo, 0) << r.Saida;
    // The whole output is compared, so an extra line, such as a notice about a changed mode, would
    // fail here.
    EXPECT_EQ(r.Saida, "tidevault-setup: " + std::to_string(ValoresPadrao()) + " value(s) added to " + registro + "\n");

    const TConteudoRegistro c = TRegistroArquivo(registro).Le();
    EXPECT_EQ(c.Valor(Definicoes, "UsuarioPadraoBD")->Texto, "SYSDBA");
    EXPECT_EQ(c.Valor(Definicoes, "ChaveRegistroAlternativa")->Texto, "Vandoro");
    // The expected password is read from the defaults file, which has the same format as the
    // store, so it need not be repeated here.
    EXPECT_EQ(c.Valor(Definicoes, "SenhaPadraoBD")->Texto,
              TRegistroArquivo(teste::CaminhoPadroesRegistro()).Le().Valor(Definicoes, "SenhaPadraoBD")->Texto);
    struct stat info;
    ASSERT_EQ(::stat(registro.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ConfiguracaoInicialTest, OperatorValuesSurviveAndOnlyMissingOnesAreAdded) {
    // The key and the first name are in lower case on purpose: the tool must see them as the
    // default it knows, or it would add a second entry. That value is one of the defaults and
    // lowers the count by one. CaminhoBD is not, so it leaves the count as it is.
    TRegistroArquivo(registro).Altera([](TConteudoRegistro& c) {
        c.GravaValor("software\\qvx zavevezodev\\vandoro tide vault\\definicoes", "senhapadraobd",
                     TValorRegistro::DeTexto("trocada pelo operador"));
        c.GravaValor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "CaminhoBD",
                     TValorRegistro::DeTexto("/dados/VandoroBackup.FB"));
        return true;
    });
    const teste::ResultadoPrograma r = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    ASSERT_EQ(r.Codigo, 0) << r.Saida;
    EXPECT_EQ(r.Saida,
              "tidevault-setup: " + std::to_string(ValoresPadrao() - 1) + " value(s) added to " + registro + "\n");

    const TConteudoRegistro c = TRegistroArquivo(registro).Le();
    EXPECT_EQ(c.Valor(Definicoes, "SenhaPadraoBD")->Texto, "trocada pelo operador");
    EXPECT_EQ(c.Valor(Definicoes, "UsuarioPadraoBD")->Texto, "SYSDBA");
    EXPECT_EQ(c.Valor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "CaminhoBD")->Texto,
              "/dados/VandoroBackup.FB");

    // A second run finds nothing missing, so setup can be repeated on an existing store.
    EXPECT_EQ(ExecutaSetup(registro, teste::CaminhoPadroesRegistro()).Saida,
              "tidevault-setup: 0 value(s) added to " + registro + "\n");
}

// The archive key is no built-in value: each installation draws its own, and
// one that is set (drawn earlier, or an older installation's key put there by
// the operator) stays, or the archives made under it could not be opened.
TEST_F(ConfiguracaoInicialTest, EachInstallationDrawsItsOwnArchiveKeyAndKeepsIt) {
    // If the defaults held the key, installations would share it, and ValoresPadrao would count it
    // twice.
    ASSERT_FALSE(nlohmann::json::parse(LeArquivo(teste::CaminhoPadroesRegistro()))[Definicoes].contains(
        "ChaveArquivoBackup"));
    const teste::ResultadoPrograma r = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    ASSERT_EQ(r.Codigo, 0) << r.Saida;
    const std::string chave = ChaveArquivo(registro);
    // 32 hexadecimal digits stand for 16 bytes. The key must also stay out of the tool's output,
    // which the next check covers.
    EXPECT_THAT(chave, ::testing::MatchesRegex("[0-9A-F]{32}"));
    EXPECT_EQ(r.Saida.find(chave), std::string::npos);
    ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    EXPECT_EQ(ChaveArquivo(registro), chave);

    // A second store plays the part of another installation; equal keys would mean that the value
    // is not drawn.
    const std::string outro = pasta / "outra/registry.json";
    ExecutaSetup(outro, teste::CaminhoPadroesRegistro());
    EXPECT_THAT(ChaveArquivo(outro), ::testing::MatchesRegex("[0-9A-F]{32}"));
    EXPECT_NE(ChaveArquivo(outro), chave);

    // Lower-case digits do not fit the pattern of a drawn key, so this also shows that a key
    // already set is neither replaced nor rewritten in upper case.
    const std::string antiga = "00112233445566778899aabbccddeeff";
    TRegistroArquivo(outro).Altera([&](TConteudoRegistro& c) {
        c.GravaValor(Definicoes, "ChaveArquivoBackup", TValorRegistro::DeTexto(antiga));
        return true;
    });
    EXPECT_EQ(ExecutaSetup(outro, teste::CaminhoPadroesRegistro()).Saida,
              "tidevault-setup: 0 value(s) added to " + outro + "\n");
    EXPECT_EQ(ChaveArquivo(outro), antiga);
}

// The store holds the archive key and the OAuth secret: the setup step
// leaves it 0600, also when it has nothing to add to a store others may
// read, and says so.
TEST_F(ConfiguracaoInicialTest, TheStoreIsLeftReadableByItsOwnerAloneWhateverModeItHad) {
    ASSERT_EQ(ExecutaSetup(registro, teste::CaminhoPadroesRegistro()).Codigo, 0);
    struct Caso {
        mode_t Antes;
        mode_t Depois;
    };
    // A mode changes only if it gives something to the group or to others. 0400 gives them nothing
    // and stays, though it differs from 0600.
    for (const Caso& caso : std::vector<Caso>{{0644, 0600}, {0640, 0600}, {0606, 0600}, {0600, 0600}, {0400, 0400}}) {
        // The trace prints the mode in decimal, so 0644 shows as 420.
        SCOPED_TRACE(caso.Antes);
        ASSERT_EQ(::chmod(registro.c_str(), caso.Antes), 0);
        const std::string antes = LeArquivo(registro);
        const teste::ResultadoPrograma r = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
        ASSERT_EQ(r.Codigo, 0) << r.Saida;
        std::string esperada = "tidevault-setup: 0 value(s) added to " + registro + "\n";
        if (caso.Antes != caso.Depois) {
            // These modes print as four octal digits, such as "0644", and with the final null they
            // fit the eight characters.
            char modo[8];
            std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(caso.Antes));
            esperada += "tidevault-setup: mode of " + registro + " changed from " + modo + " to 0600\n";
        }
        EXPECT_EQ(r.Saida, esperada);
        struct stat info;
        ASSERT_EQ(::stat(registro.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, caso.Depois);
        EXPECT_EQ(LeArquivo(registro), antes) << "nothing else changes";
    }

    // A store the step adds values to is rewritten 0600 as well.
    TRegistroArquivo(registro).Altera([](TConteudoRegistro& c) { return c.ApagaValor(Definicoes, "UsuarioPadraoBD"); });
    // Must follow Altera, which writes the store itself: this way the tool finds 0644 whatever
    // mode that write left.
    ASSERT_EQ(::chmod(registro.c_str(), 0644), 0);
    ASSERT_EQ(ExecutaSetup(registro, teste::CaminhoPadroesRegistro()).Codigo, 0);
    struct stat info;
    ASSERT_EQ(::stat(registro.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ConfiguracaoInicialTest, FailuresEndWithAnErrorAndTouchNothing) {
    const teste::ResultadoPrograma semPadroes = ExecutaSetup(registro, pasta / "ausente.json");
    EXPECT_EQ(semPadroes.Codigo, 1);
    EXPECT_NE(semPadroes.Saida.find("ausente.json\" not found"), std::string::npos) << semPadroes.Saida;

    ::mkdir((pasta / "etc").c_str(), 0700);
    ::mkdir((pasta / "etc/qvx").c_str(), 0700);
    // The folders are made by hand because nothing has written a store in this test yet. A store
    // that cannot be parsed must keep its bytes, so that the operator can still repair it;
    // starting afresh would lose the archive key.
    teste::EscreveArquivo(registro, "{ quebrado");
    const teste::ResultadoPrograma invalido = ExecutaSetup(registro, teste::CaminhoPadroesRegistro());
    EXPECT_EQ(invalido.Codigo, 1);
    EXPECT_NE(invalido.Saida.find("O arquivo de registro \"" + registro + "\" é inválido"), std::string::npos)
        << invalido.Saida;
    EXPECT_EQ(LeArquivo(registro), "{ quebrado");
}

}  // namespace
}  // namespace tv
