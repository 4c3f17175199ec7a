// Files scrambled with a password: the round trip across blocks, the
// one-character password and failures that leave no partial copy.
#include "foundation/Criptografia.h"

#include <gtest/gtest.h>

#include "ApoioCriptografia.h"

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

}  // namespace
}  // namespace tv
