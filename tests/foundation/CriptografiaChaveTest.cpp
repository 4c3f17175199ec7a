// The scrambler's key: its limits, and the key installed from the settings
// store on the first get().
#include "foundation/Criptografia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "foundation/Definicoes.h"
#include "platform/Excecao.h"
#include "platform/RegistroArquivo.h"
#include "platform/Texto.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/RegistroTeste.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::LeArquivo;
using teste::PastaTemporaria;

// Each bad key is the default key with one field changed, so a refusal can only come from that
// field. The numbers sit one step outside the limits: M1 must lie in 1 to 21, M2 in 2 to 65000 and
// M3 in 2 to 65535.
TEST(CriptografiaChaveTest, KeyOutsideTheLimitsIsRefused) {
    const TChaveCriptografia boa = teste::ChaveCriptografiaPadrao();
    // All ten copies start out valid, so an entry added here without a change below is accepted by
    // the constructor and fails the loop.
    std::vector<TChaveCriptografia> ruins(10, boa);
    ruins[0].Chave = "MARUJ";
    ruins[1].Chave = "marujo";
    ruins[2].Chave = "MARUJ0";
    ruins[3].Chave = "MARUJOS";
    ruins[4].M1 = 0;
    ruins[5].M1 = 22;
    ruins[6].M2 = 1;
    ruins[7].M2 = 65001;
    ruins[8].M3 = 1;
    ruins[9].M3 = 65536;
    for (const auto& chave : ruins)
        EXPECT_THROW(TCriptografia{chave}, Exception) << chave.Chave << " " << chave.M1 << " " << chave.M2;
    // Every field at its upper limit must still be accepted and work. The text is three times
    // U+00FF, the highest code that survives scrambling, and the filling up to 40 characters must
    // vanish again on the way back.
    TChaveCriptografia limites{"ZZZZZZ", 21, 65000, 65535};
    const TCriptografia extrema(limites);
    EXPECT_EQ(extrema.decriptaString(extrema.encriptaString("\xC3\xBF\xC3\xBF\xC3\xBF", 40)), "ÿÿÿ");
}

// Each case runs in a fresh process, where no key is installed yet: the
// first get() takes the key from the settings store, or says which setting
// is wrong without showing any value.
TEST(CriptografiaChaveTest, FirstGetInstallsTheKeyOfTheSettingsStore) {
    // The threadsafe style runs the test binary again for each child instead of only forking. A
    // forked child would inherit a key installed by an earlier test, and get() would then not read
    // the store.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Caso {
        const char* nome;
        bool comPadroes;
        std::function<void(TConteudoRegistro&)> altera;
        int codigo;
        std::string saida;       // regular expression
        std::string bruto = {};  // written as the store's whole text when not empty
    };
    // The inner lambda captures by value because it is called long after grava has returned; a
    // reference to pNome or pValor would dangle by then.
    const auto grava = [](const char* pNome, TValorRegistro pValor) {
        return [=](TConteudoRegistro& c) { c.GravaValor(CaminhoChaveDefinicoes, pNome, pValor); };
    };
    // A missing and an empty key give the same message. M2 stored as the text "131" is refused
    // although it reads as a number, because the stored type counts. Backslashes are doubled since
    // each pattern is a regular expression inside a C++ string.
    const std::vector<Caso> casos = {
        {"padrões", true, nullptr, 0, "^35NWF55COEHC$"},
        {"loja vazia", false, nullptr, 3,
         "^Chave de criptografia não definida\\. A definição \"ChaveCriptografia\" não está configurada em "
         "\"SOFTWARE.QVX Zavevezodev.Vandoro Tide Vault.Definicoes\"\\.$"},
        {"sem a chave", true, [](TConteudoRegistro& c) { c.ApagaValor(CaminhoChaveDefinicoes, "ChaveCriptografia"); },
         3, "^Chave de criptografia não definida\\. A definição \"ChaveCriptografia\" não está configurada"},
        {"chave vazia", true, grava("ChaveCriptografia", TValorRegistro::DeTexto("")), 3,
         "^Chave de criptografia não definida\\. A definição \"ChaveCriptografia\" não está configurada"},
        {"M2 em texto", true, grava("CriptografiaM2", TValorRegistro::DeTexto("131")), 3,
         "^Chave de criptografia não definida\\. A definição \"CriptografiaM2\" em \"[^\"]*\" não é um número "
         "inteiro\\.$"},
        {"loja ilegível", false, nullptr, 3, "^Chave de criptografia não definida\\. .*registry\\.json", "{ nada"},
        {"M1 zero", true, grava("CriptografiaM1", TValorRegistro::DeDWord(0)), 3,
         "^Chave de criptografia inválida: M1 deve estar entre 1 e 21\\.$"},
        {"M3 negativo", true, grava("CriptografiaM3", TValorRegistro::DeDWord(-5)), 3,
         "^Chave de criptografia inválida: M3 deve estar entre 2 e 65535\\.$"},
        {"chave minúscula", true, grava("ChaveCriptografia", TValorRegistro::DeTexto("marujo")), 3,
         "^Chave de criptografia inválida: a chave deve ter seis letras maiúsculas\\.$"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::RegistroTeste registro(c.comPadroes);
        if (!c.bruto.empty()) teste::EscreveArquivo(registro.Caminho(), c.bruto);
        // A std::function made from nullptr tests false; calling it would throw
        // std::bad_function_call.
        if (c.altera)
            TRegistroArquivo(registro.Caminho()).Altera([&](TConteudoRegistro& conteudo) {
                c.altera(conteudo);
                return true;
            });
        // The block runs in the child, and gtest matches its exit code and stderr, so results go
        // to stderr. Code 0 means that a second get() scrambled alike, 4 that it did not, and 3
        // that an Exception was raised.
        EXPECT_EXIT(
            {
                try {
                    const std::string cifrado = TCriptografia::get().encriptaString("SYSDBA", 6);
                    std::fprintf(stderr, "%s", cifrado.c_str());
                    std::exit(TCriptografia::get().encriptaString("SYSDBA", 6) == cifrado ? 0 : 4);
                } catch (const Exception& E) {
                    std::fprintf(stderr, "%s", E.what());
                    std::exit(3);
                }
            },
            ::testing::ExitedWithCode(c.codigo), c.saida);
    }
}

// The reference taken before DefineChave must go on scrambling with the old key, so installing a
// key may neither change nor destroy the object handed out earlier. The default key is put back at
// the end because the installed key is shared by the whole process.
TEST(CriptografiaChaveTest, InstalledKeyServesGetAndMayBeReplaced) {
    teste::InstalaChaveCriptografiaPadrao();
    const TCriptografia& padrao = TCriptografia::get();
    EXPECT_EQ(padrao.encriptaString("SYSDBA", 6), "35NWF55COEHC");
    TCriptografia::DefineChave({"ABCDEF", 7, 3, 1000});
    EXPECT_NE(TCriptografia::get().encriptaString("SYSDBA", 6), "35NWF55COEHC");
    EXPECT_EQ(padrao.encriptaString("SYSDBA", 6), "35NWF55COEHC");  // still valid
    EXPECT_THROW(TCriptografia::DefineChave({"ABC", 7, 3, 1000}), Exception);
    teste::InstalaChaveCriptografiaPadrao();
}

}  // namespace
}  // namespace tv
