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

class CriptografiaTest : public ::testing::Test {
protected:
    const TCriptografia cripto{teste::ChaveCriptografiaPadrao()};
};

// Texts scrambled with the shipped default key. The desktop program reads
// and writes the same texts: a change here breaks every stored password.
TEST_F(CriptografiaTest, GoldenVectorsOfTheDefaultKey) {
    struct Caso {
        std::string texto;
        int32_t tamanho;
        std::string cifrado;
    };
    const std::vector<Caso> casos = {
        {"", 0, ""},
        {"", 4, "00HIODCL"},
        {"a", 1, "16"},
        {"SYSDBA", 6, "35NWF55COEHC"},
        {"masterkey", 9, "D6OJJCLUGKMPLDMKFK"},
        {"masterkey", 20, "D6OJJCLUGKMPLDMKFKEG538GCLDGFALEBD63GDKF"},
        {"Senha@2026!", 11, "35RVAABKGSGBBJVQHHQUGH"},
        {"ação", 4, "1676RFDC"},
        {"abcde", 3, "16AEHFEHJC"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(cripto.encriptaString(c.texto, c.tamanho), c.cifrado) << c.texto << " " << c.tamanho;
        EXPECT_EQ(cripto.decriptaString(c.cifrado), c.texto) << c.cifrado;
    }
}

TEST_F(CriptografiaTest, LengthsFillingAndOddTexts) {
    EXPECT_EQ(cripto.encriptaString("abcde", 3).size(), 10u);  // a longer text is not cut
    EXPECT_EQ(cripto.encriptaString("ab", -5).size(), 4u);
    EXPECT_EQ(cripto.encriptaString("ação", 0).size(), 8u);  // characters, not UTF-8 bytes
    EXPECT_EQ(cripto.decriptaString("00HIODCL"), "");
    // The lone last character of an odd-length text decodes to code 0 and
    // the text is cut there.
    EXPECT_EQ(cripto.decriptaString("35NWF55COEHC7"), "SYSDBA");
    EXPECT_EQ(cripto.decriptaString("35NWF55COEH"), "SYSDB");
    // Characters outside the alphabet count as digit 0.
    EXPECT_EQ(cripto.decriptaString("zz16"), cripto.decriptaString("0016"));
    // Only the low byte of a character above 255 is kept.
    EXPECT_EQ(cripto.decriptaString(cripto.encriptaString("€", 1)), "\u00AC");
}

TEST_F(CriptografiaTest, RandomTextsBelowCode256RoundTrip) {
    std::mt19937 gerador(20261214);
    std::uniform_int_distribution<int> codigo(1, 255), tamanho(0, 40);
    for (int i = 0; i < 500; ++i) {
        std::u16string texto(static_cast<size_t>(tamanho(gerador)), u' ');
        for (auto& c : texto) c = static_cast<char16_t>(codigo(gerador));
        const std::string utf8 = Utf16ParaUtf8(texto);
        const int32_t preenchido = tamanho(gerador);
        const std::string cifrado = cripto.encriptaString(utf8, preenchido);
        ASSERT_EQ(cifrado.size(), 2 * std::max<size_t>(texto.size(), static_cast<size_t>(preenchido)));
        ASSERT_EQ(cifrado.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        ASSERT_EQ(cripto.decriptaString(cifrado), utf8) << cifrado;
    }
}

TEST(CriptografiaChaveTest, KeyOutsideTheLimitsIsRefused) {
    const TChaveCriptografia boa = teste::ChaveCriptografiaPadrao();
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
    TChaveCriptografia limites{"ZZZZZZ", 21, 65000, 65535};
    const TCriptografia extrema(limites);
    EXPECT_EQ(extrema.decriptaString(extrema.encriptaString("\xC3\xBF\xC3\xBF\xC3\xBF", 40)), "ÿÿÿ");
}

// Each case runs in a fresh process, where no key is installed yet: the
// first get() takes the key from the settings store, or says which setting
// is wrong without showing any value.
TEST(CriptografiaChaveTest, FirstGetInstallsTheKeyOfTheSettingsStore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Caso {
        const char* nome;
        bool comPadroes;
        std::function<void(TConteudoRegistro&)> altera;
        int codigo;
        std::string saida;       // regular expression
        std::string bruto = {};  // written as the store's whole text when not empty
    };
    const auto grava = [](const char* pNome, TValorRegistro pValor) {
        return [=](TConteudoRegistro& c) { c.GravaValor(CaminhoChaveDefinicoes, pNome, pValor); };
    };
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
        if (c.altera)
            TRegistroArquivo(registro.Caminho()).Altera([&](TConteudoRegistro& conteudo) {
                c.altera(conteudo);
                return true;
            });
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

class CriptografiaArquivoTest : public CriptografiaTest {
protected:
    std::string Aleatorio(size_t pTamanho) {
        std::mt19937 gerador(42);
        std::string dados(pTamanho, '\0');
        for (auto& c : dados) c = static_cast<char>(gerador());
        return dados;
    }
    PastaTemporaria pasta;
};

TEST_F(CriptografiaArquivoTest, CipherTwiceRestoresTheFileAcrossBlocks) {
    // Larger than the routine's block and not a multiple of P + 1, so the
    // key position must carry over from one block to the next.
    const std::string original = Aleatorio(3 * 1024 * 1024 + 17);
    teste::EscreveArquivo(pasta / "dados.fbk", original);
    teste::EscreveArquivo(pasta / "dados.qvx", std::string(5 * 1024 * 1024, 'x'));  // overwritten
    bool chamado = false;
    const TCallBack callback = [&](const std::string&) { chamado = true; };
    const std::string senha = "s3nhá!";  // 6 characters, one of them above ASCII

    ASSERT_TRUE(cripto.encriptaArquivo(pasta / "dados.fbk", senha, callback));
    const std::string cifrado = LeArquivo(pasta / "dados.qvx");
    ASSERT_EQ(cifrado.size(), original.size());
    const std::u16string chave = Utf8ParaUtf16(senha);
    for (size_t j = 0; j < original.size(); ++j) {
        const size_t r = j % (chave.size() + 1);
        const unsigned char mascara = r == 0 ? 0 : static_cast<unsigned char>(chave[r - 1] & 0xFF);
        ASSERT_EQ(static_cast<unsigned char>(cifrado[j]), static_cast<unsigned char>(original[j]) ^ mascara) << j;
    }

    ASSERT_TRUE(cripto.decriptaArquivo(pasta / "dados.qvx", senha, "restaurado", callback));
    EXPECT_TRUE(LeArquivo(pasta / "dados.restaurado") == original);
    EXPECT_FALSE(chamado);
}

TEST_F(CriptografiaArquivoTest, OneCharacterPasswordKeepsEverySecondByteFromTheFirst) {
    const std::string original = Aleatorio(1001);
    teste::EscreveArquivo(pasta / "a.zip", original);
    ASSERT_TRUE(cripto.encriptaArquivo(pasta / "a.zip", "K"));
    const std::string cifrado = LeArquivo(pasta / "a.qvx");
    ASSERT_EQ(cifrado.size(), original.size());
    for (size_t j = 0; j < original.size(); ++j)
        ASSERT_EQ(cifrado[j], j % 2 == 0 ? original[j] : static_cast<char>(original[j] ^ 'K')) << j;
}

TEST_F(CriptografiaArquivoTest, FailuresRaiseAndLeaveNoPartialCopy) {
    teste::EscreveArquivo(pasta / "a.zip", "conteúdo");
    EXPECT_THROW(cripto.encriptaArquivo(pasta / "a.zip", ""), Exception);
    EXPECT_FALSE(std::filesystem::exists(pasta / "a.qvx"));
    EXPECT_THROW(cripto.encriptaArquivo(pasta / "falta.zip", "x"), EInOutError);
    EXPECT_FALSE(std::filesystem::exists(pasta / "falta.qvx"));
    EXPECT_THROW(cripto.decriptaArquivo(pasta / "a.zip", "x", "/../fora"), Exception);

    // Deciphering into the source's own name would destroy the source.
    ASSERT_TRUE(cripto.encriptaArquivo(pasta / "a.zip", "x"));
    const std::string cifrado = LeArquivo(pasta / "a.qvx");
    EXPECT_THROW(cripto.decriptaArquivo(pasta / "a.qvx", "x", "qvx"), EInOutError);
    EXPECT_EQ(LeArquivo(pasta / "a.qvx"), cifrado);

    // A target in a folder that cannot be written.
    std::filesystem::create_directory(pasta / "d.qvx");
    teste::EscreveArquivo(pasta / "d.zip", "x");
    EXPECT_THROW(cripto.encriptaArquivo(pasta / "d.zip", "x"), EInOutError);
}

TEST_F(CriptografiaTest, DecimalCodeEncoding) {
    const std::vector<std::tuple<std::string, uint16_t, std::string>> casos = {
        {"AB", 2, "066065"}, {"A", 3, "032032065"}, {"ABC", 2, "066065"}, {"ç", 1, "231"},
        {"", 0, ""},         {"Ͼ", 1, "1014"},
    };
    for (const auto& [texto, tamanho, codigos] : casos) {
        if (codigos.size() != 3u * tamanho) {
            EXPECT_THROW(cripto.EncriptaASCII(texto, tamanho), EConvertError) << texto;
            continue;
        }
        EXPECT_EQ(cripto.EncriptaASCII(texto, tamanho), codigos) << texto;
    }
    EXPECT_EQ(cripto.DecriptaASCII("066065", 2), "AB");
    EXPECT_EQ(cripto.DecriptaASCII("032032065", 3), "A  ");
    EXPECT_EQ(cripto.DecriptaASCII("231", 1), "ç");
    EXPECT_EQ(cripto.DecriptaASCII("066065999", 2), "AB");  // past 3 x pTamanho is not read
    EXPECT_EQ(cripto.DecriptaASCII("", 0), "");
    EXPECT_THROW(cripto.DecriptaASCII("06606", 2), ERangeError);
    EXPECT_THROW(cripto.DecriptaASCII("", 1), ERangeError);
    EXPECT_THROW(cripto.DecriptaASCII("06a065", 2), EConvertError);
    EXPECT_THROW(cripto.DecriptaASCII("066 65", 2), EConvertError);
    EXPECT_THROW(cripto.DecriptaASCII("-66065", 2), EConvertError);
}

TEST_F(CriptografiaTest, Base64MimeForm) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}, {"ação", "YcOnw6Nv"},
    };
    for (const auto& [texto, base64] : casos) {
        EXPECT_EQ(cripto.EncriptaBase64(texto), base64) << texto;
        EXPECT_EQ(cripto.DecriptaBase64(base64), texto) << base64;
    }
    std::string longo;
    for (int i = 0; i < 256; ++i) longo += static_cast<char>(i);
    const std::string codificado = cripto.EncriptaBase64(longo);
    size_t inicio = 0, linhas = 0;
    for (size_t fim; (fim = codificado.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2, ++linhas)
        EXPECT_EQ(fim - inicio, 76u);
    EXPECT_EQ(linhas, 4u);
    EXPECT_EQ(codificado.size() - inicio, 344u - 4 * 76);
    EXPECT_EQ(cripto.DecriptaBase64(codificado), longo);
    EXPECT_EQ(cripto.DecriptaBase64("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_THROW(cripto.DecriptaBase64("Zm9v!"), EConvertError);
    EXPECT_THROW(cripto.DecriptaBase64("Zg==Zg=="), EConvertError);
    EXPECT_THROW(cripto.DecriptaBase64("Z"), EConvertError);
}

}  // namespace
}  // namespace tv
