// The archive key setting: archives of every plan open with the
// installation's key, and a missing or malformed setting fails naming it,
// never showing it.
#include "service/bo/CifraArquivoBackup.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "service/bo/ApoioCifraArquivoBackup.h"
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Definicoes.h"
#include "foundation/WindowsRegistry.h"
#include "platform/Excecao.h"
#include "platform/Texto.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

// What the key setting holds decides the key, and nothing else: two plans
// with different passwords make archives that another implementation of
// AES-128-ECB opens with that same key.
TEST(ChaveArquivoBackupTest, ArchivesOfEveryPlanOpenWithTheInstallationKey) {
    teste::RegistroTeste registro;
    teste::PastaTemporaria pasta;
    const std::string chave = "2B7E151628AED2A6ABF7158809CF4F3C";
    TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::ChaveArquivoBackup.Nome, chave);
    const std::vector<std::pair<std::string, std::string>> planos = {{"plano1", "senha-do-plano-1"},
                                                                     {"plano2", "outra senha"}};
    for (const auto& [plano, senha] : planos) {
        SCOPED_TRACE(plano);
        // The plan's password reaches nothing here: the cipher has no place
        // for it.
        const std::string dados = teste::DadosCompressiveis(4000, static_cast<uint32_t>(senha.size())) + senha;
        EscreveArquivo(pasta / (plano + ".zip"), dados);
        TCifraArquivoBackup::DasDefinicoes().Cifra(pasta / (plano + ".zip"), pasta / (plano + ".qvx"));
        const teste::ResultadoPrograma openssl =
            teste::ExecutaPrograma({"openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", chave, "-in",
                                    pasta / (plano + ".qvx"), "-out", pasta / (plano + ".claro")});
        ASSERT_EQ(openssl.Codigo, 0) << openssl.Saida;
        const std::string claro = LeArquivo(pasta / (plano + ".claro"));
        const size_t n = dados.size() % 16;
        ASSERT_EQ(claro.size(), dados.size() - n + 16);
        EXPECT_EQ(claro.substr(0, dados.size()), dados);
        EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(claro.back())), n);
    }
}

// The message the key's read fails with; empty when it succeeds.
std::string FalhaDaChave() {
    try {
        TCifraArquivoBackup::DasDefinicoes();
        return "";
    } catch (const Exception& E) {
        return E.what();
    }
}

TEST(ChaveArquivoBackupTest, MissingOrMalformedSettingFailsNamingItNeverShowingIt) {
    teste::RegistroTeste registro;
    const TWindowsRegistryUtil& definicoes = TWindowsRegistryUtil::get();
    const std::string nome = definicao::ChaveArquivoBackup.Nome;
    const std::string naoDefinida = "Chave dos arquivos de backup não definida. A definição \"ChaveArquivoBackup\" "
                                    "não está configurada em \"SOFTWARE\\QVX Zavevezodev\\Vandoro Tide "
                                    "Vault\\Definicoes\".";
    ASSERT_FALSE(definicoes.ValueExists(ChaveDefinicoes, nome));
    EXPECT_EQ(FalhaDaChave(), naoDefinida);
    definicoes.WriteString(ChaveDefinicoes, nome, "");
    EXPECT_EQ(FalhaDaChave(), naoDefinida);
    for (const std::string valor :
         {"00112233445566778899aabbccddee", "00112233445566778899aabbccddeeff00", "0x112233445566778899aabbccddeeff",
          "00112233445566778899aabbccddeefg", "00112233-4455-6677-8899-aabbccddeeff"}) {
        SCOPED_TRACE(valor);
        definicoes.WriteString(ChaveDefinicoes, nome, valor);
        EXPECT_EQ(FalhaDaChave(), "Chave dos arquivos de backup inválida: a definição \"ChaveArquivoBackup\" em "
                                  "\"SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes\" deve ter 32 "
                                  "dígitos hexadecimais.");
    }
    definicoes.WriteInteger(ChaveDefinicoes, nome, 1234);
    EXPECT_EQ(FalhaDaChave(), "Chave dos arquivos de backup não definida. A definição \"ChaveArquivoBackup\" em "
                              "\"SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes\" não é um texto.");
    // Either case, with blanks around it, is the same key.
    const std::string chave = "000102030405060708090A0B0C0D0E0F";
    for (const std::string& valor : {chave, " " + Minusculas(chave) + "\n"}) {
        definicoes.WriteString(ChaveDefinicoes, nome, valor);
        EXPECT_EQ(FalhaDaChave(), "");
        EXPECT_EQ(TCifraArquivoBackup::ChaveDeTexto(valor), ChaveFips);
    }
}

}  // namespace
}  // namespace tv
