// The encrypted archive: AES-128 itself (FIPS-197), the block layout with
// n = S mod 16 in the final block, round trips across the buffer boundary,
// progress, what decryption refuses, odd and changing sources, failed
// writes, and private output.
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
#include "platform/SinalParada.h"
#include "service/bo/ProgressoZip.h"
#include "platform/Texto.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

// Drives the archive cipher through real files in a temporary folder of each test's own. The tests
// write a known source, call Cifra or Decifra, and judge the result by its bytes, the folder
// listing or single blocks run through OpenSSL directly, so a mistake made alike in both
// directions cannot cancel out in a round trip. The failure tests expect an exception and nothing
// left at the target, except where the target is the source itself, which must survive. The helper
// here yields an empty string for hex that does not parse.
std::string Bytes(const std::string& pHex) {
    const auto bytes = DeHexadecimal(pHex);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string Hex(const std::string& pBytes) { return Hexadecimal(pBytes.data(), pBytes.size()); }

// One block through AES-128 on its own, to read and make blocks apart from
// the code under test.
std::string AesBloco(const Chave& pChave, const std::string& pBloco, bool pCifra) {
    EVP_CIPHER_CTX* contexto = EVP_CIPHER_CTX_new();
    // OpenSSL may write up to one block more than it is given, so 16 bytes of input call for 32 of
    // room.
    unsigned char saida[32];
    int n = 0;
    EVP_CipherInit_ex(contexto, EVP_aes_128_ecb(), nullptr, pChave.data(), nullptr, pCifra ? 1 : 0);
    // With padding left on, decryption would hold the last block back for a final call that is not
    // made here, and n would come out as 0.
    EVP_CIPHER_CTX_set_padding(contexto, 0);
    // Exactly 16 bytes are read whatever the string's length, so callers must pass a full block.
    EVP_CipherUpdate(contexto, saida, &n, reinterpret_cast<const unsigned char*>(pBloco.data()), 16);
    EVP_CIPHER_CTX_free(contexto);
    return std::string(reinterpret_cast<char*>(saida), static_cast<size_t>(n));
}
std::string DecifraBloco(const Chave& pChave, const std::string& pBloco) { return AesBloco(pChave, pBloco, false); }
std::string CifraBloco(const Chave& pChave, const std::string& pBloco) { return AesBloco(pChave, pBloco, true); }

bool Existe(const std::string& pCaminho) { return std::filesystem::exists(pCaminho); }

class CifraArquivoBackupTest : public ::testing::Test {
protected:
    // Declared before the paths because members are initialised in order of declaration and the
    // paths are built from it.
    teste::PastaTemporaria pasta;
    const TCifraArquivoBackup cifra{ChaveFips};
    const std::string zip = pasta / "7_a_01012026000000.zip";
    const std::string qvx = pasta / "7_a_01012026000000.qvx";
    const std::string volta = pasta / "volta.zip";

    // Nothing but the named files is left in the folder.
    std::vector<std::string> Conteudo() const {
        std::vector<std::string> nomes;
        for (const auto& e : std::filesystem::directory_iterator(pasta.Caminho()))
            nomes.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to compare with a
        // literal list. Names that start with a dot are listed too, so a leftover temporary file
        // would show up.
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
};

TEST_F(CifraArquivoBackupTest, FirstBlockIsTheAes128TestVector) {
    EscreveArquivo(zip, Bytes("00112233445566778899aabbccddeeff"));
    cifra.Cifra(zip, qvx);
    const std::string cifrado = LeArquivo(qvx);
    // One full block of data plus the final block, which is written even when no bytes are left
    // over.
    ASSERT_EQ(cifrado.size(), 32u);
    EXPECT_EQ(Hex(cifrado.substr(0, 16)), "69c4e0d86a7b0430d8cdb78070b4c55a");
    // 16 bytes are a multiple of 16: the final block is all zeros.
    EXPECT_EQ(DecifraBloco(ChaveFips, cifrado.substr(16)), std::string(16, '\0'));
}

// Each size against the layout, read block by block apart from the code under
// test, and back through Decifra. 1 MiB is the size of the streaming buffer.
TEST_F(CifraArquivoBackupTest, LayoutAndRoundTripForEverySizeClass) {
    const size_t MiB = 1024 * 1024;
    // The sizes sit on and beside the edges of a block and of the buffer; the largest takes three
    // full buffers and 5 bytes more.
    for (const size_t tamanho : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{32},
                                 MiB - 1, MiB, MiB + 17, 3 * MiB + 5}) {
        SCOPED_TRACE(tamanho);
        const std::string dados = teste::DadosCompressiveis(tamanho, static_cast<uint32_t>(tamanho));
        EscreveArquivo(zip, dados);
        cifra.Cifra(zip, qvx);
        const std::string cifrado = LeArquivo(qvx);
        // The division rounds down before one block is added: 17 bytes give (1 + 1) * 16 = 32, and
        // an empty source still gives 16.
        ASSERT_EQ(cifrado.size(), (tamanho / 16 + 1) * 16);
        const size_t n = tamanho % 16;
        const std::string final = DecifraBloco(ChaveFips, cifrado.substr(cifrado.size() - 16));
        // The last byte of the final block holds n, the count of leftover data bytes at its start,
        // with zeros between. For 31 bytes n is 15, so the block is 15 data bytes and the count,
        // with no zeros at all.
        EXPECT_EQ(static_cast<size_t>(static_cast<unsigned char>(final[15])), n);
        EXPECT_EQ(final.substr(0, n), dados.substr(tamanho - n));
        EXPECT_EQ(final.substr(n, 15 - n), std::string(15 - n, '\0'));
        // First, middle and last full block. Below 16 bytes there is no full block and the
        // subtraction wraps to a huge unsigned value, which the check below discards along with
        // block 0.
        for (size_t bloco : {size_t{0}, tamanho / 32, tamanho / 16 - 1}) {
            if (bloco < tamanho / 16) {
                EXPECT_EQ(DecifraBloco(ChaveFips, cifrado.substr(bloco * 16, 16)), dados.substr(bloco * 16, 16));
            }
        }

        cifra.Decifra(qvx, volta);
        EXPECT_EQ(LeArquivo(volta), dados);
    }
}

TEST_F(CifraArquivoBackupTest, SizesOfTheArchiveTable) {
    struct Caso {
        size_t tamanho, cifrado;
        std::string blocoFinal;  // plaintext of the final block
    };
    const std::string dezessete = "abcdefghijklmnopq";
    const std::vector<Caso> casos = {
        {0, 16, std::string(16, '\0')},
        {17, 32, "q" + std::string(14, '\0') + "\x01"},
        {32, 48, std::string(16, '\0')},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho);
        // The doubled text has 34 letters, enough for the 32-byte case. At 17 bytes only the "q"
        // spills into the final block, which then ends in 1.
        EscreveArquivo(zip, std::string(dezessete + dezessete).substr(0, c.tamanho));
        cifra.Cifra(zip, qvx);
        const std::string cifrado = LeArquivo(qvx);
        ASSERT_EQ(cifrado.size(), c.cifrado);
        EXPECT_EQ(DecifraBloco(ChaveFips, cifrado.substr(c.cifrado - 16)), c.blocoFinal);
    }
}

TEST_F(CifraArquivoBackupTest, ProgressCountsTheSourceBytes) {
    const int64_t tamanho = 2 * 1024 * 1024 + 100;
    teste::EscreveAleatorio(zip, tamanho);
    // Encryption has to come first, since the file it writes is the source that decryption reads.
    for (const bool cifrando : {true, false}) {
        SCOPED_TRACE(cifrando);
        std::vector<std::pair<int64_t, int64_t>> chamadas;
        const auto progresso = [&](int64_t pValor, int64_t pTotal) { chamadas.emplace_back(pValor, pTotal); };
        // Progress is measured against the file being read. For decryption that is the larger
        // encrypted file: 2097252 bytes leave 4 over, so the total is 131079 * 16 = 2097264.
        const int64_t total = cifrando ? tamanho : (tamanho / 16 + 1) * 16;
        if (cifrando)
            cifra.Cifra(zip, qvx, progresso);
        else
            cifra.Decifra(qvx, volta, progresso);
        ASSERT_GE(chamadas.size(), 3u);
        EXPECT_EQ(chamadas.front(), std::make_pair(int64_t{0}, total));
        EXPECT_EQ(chamadas.back(), std::make_pair(total, total));
        // Strictly greater, so a report that repeats the previous value fails as well, including a
        // second one at the total.
        for (size_t i = 1; i < chamadas.size(); ++i) EXPECT_GT(chamadas[i].first, chamadas[i - 1].first);
    }
}

TEST_F(CifraArquivoBackupTest, DecryptionRefusesWhatNoArchiveLooksLikeAndLeavesNothing) {
    struct Caso {
        std::string nome;
        std::string conteudo;
    };
    const std::string bloco = std::string(16, 'x');
    // Builds a validly encrypted final block with a chosen count byte, so the refusal comes from
    // the count and not from the key. Only 0 to 15 can occur in a real archive.
    const auto final = [&](unsigned char pN) { return CifraBloco(ChaveFips, std::string(15, '\0') + char(pN)); };
    const std::vector<Caso> casos = {
        {"empty", ""},
        {"15 bytes", std::string(15, 'a')},
        {"17 bytes", std::string(17, 'a')},
        {"33 bytes", std::string(33, 'a')},
        {"n = 16", bloco + final(16)},
        {"n = 255", bloco + bloco + final(255)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EscreveArquivo(qvx, c.conteudo);
        // An older file is planted at the target, because a refused decryption must remove it
        // rather than let it pass for the new result.
        EscreveArquivo(volta, "an older archive of that name");
        try {
            cifra.Decifra(qvx, volta);
            FAIL() << "accepted";
        } catch (const EInOutError& E) {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the reason after it free.
            EXPECT_EQ(std::string(E.what()).rfind("Arquivo cifrado inválido: " + qvx + ". ", 0), 0u) << E.what();
        }
        // Only the source may remain, which rules out both the planted file and any temporary
        // output.
        EXPECT_EQ(Conteudo(), std::vector<std::string>{std::filesystem::path(qvx).filename().string()});
        EXPECT_EQ(LeArquivo(qvx), c.conteudo);
    }

    // Under another key the final block reads as noise.
    EscreveArquivo(zip, teste::DadosCompressiveis(100000));
    cifra.Cifra(zip, qvx);
    Chave outra = ChaveFips;
    // A single flipped key bit is enough to change the whole decrypted block.
    outra[0] ^= 1;
    EXPECT_THROW(TCifraArquivoBackup(outra).Decifra(qvx, volta), EInOutError);
    EXPECT_FALSE(Existe(volta));
}

TEST_F(CifraArquivoBackupTest, SourcesThatAreNoRegularFileAreRefusedWithoutWaiting) {
    // No process writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing.
    ASSERT_EQ(::mkfifo((pasta / "fifo").c_str(), 0600), 0);
    ::mkdir((pasta / "pasta").c_str(), 0700);
    EscreveArquivo(zip, "conteudo");
    for (const bool cifrando : {true, false}) {
        for (const std::string& origem : {pasta / "ausente", pasta / "fifo", pasta / "pasta"}) {
            SCOPED_TRACE(origem);
            EXPECT_THROW(cifrando ? cifra.Cifra(origem, qvx) : cifra.Decifra(origem, volta), EInOutError);
            EXPECT_FALSE(Existe(qvx));
            EXPECT_FALSE(Existe(volta));
        }
    }
    // A target that is the source itself would lose the only copy.
    EXPECT_THROW(cifra.Cifra(zip, zip), EInOutError);
    ::link(zip.c_str(), (pasta / "outro-nome").c_str());
    // The second name is a hard link to the same file, so comparing the path texts would not
    // reveal that source and target are one. The content check that follows shows the source was
    // not truncated before the refusal.
    EXPECT_THROW(cifra.Cifra(zip, pasta / "outro-nome"), EInOutError);
    EXPECT_EQ(LeArquivo(zip), "conteudo");
}

// A source that shrinks or grows while it is read (an archive still being
// written, or replaced) is a failure in both directions, never the
// encrypted form of part of it.
TEST_F(CifraArquivoBackupTest, SourceThatChangesWhileReadIsAFailure) {
    const int64_t tamanho = 3 * 1024 * 1024 + 5;
    for (const bool cifrando : {true, false}) {
        for (const bool encolhe : {true, false}) {
            SCOPED_TRACE(std::string(cifrando ? "cifrando" : "decifrando") + (encolhe ? ", encolhe" : ", cresce"));
            teste::EscreveAleatorio(zip, tamanho);
            if (!cifrando) cifra.Cifra(zip, qvx);
            const std::string origem = cifrando ? zip : qvx;
            const std::string destino = cifrando ? qvx : volta;
            if (cifrando) std::filesystem::remove(qvx);
            bool mudou = false;
            // The progress callback runs in the middle of the copy, which makes it the place to
            // alter the source after reading has begun. It skips the report at 0 and acts once.
            const auto muda = [&](int64_t pValor, int64_t) {
                if (pValor == 0 || mudou) return;
                mudou = true;
                if (encolhe) {
                    // Both changes keep an encrypted source at a multiple of 16 bytes, here by
                    // cutting 16 past a whole buffer and below by adding 16. The length would
                    // still look valid, so only a comparison with the size at the start can catch
                    // it.
                    ASSERT_EQ(::truncate(origem.c_str(), pValor + 16), 0);
                } else {
                    const int f = ::open(origem.c_str(), O_WRONLY | O_APPEND);
                    ASSERT_EQ(::write(f, "mais dezesseis b", 16), 16);
                    ::close(f);
                }
            };
            try {
                cifrando ? cifra.Cifra(origem, destino, muda) : cifra.Decifra(origem, destino, muda);
                ADD_FAILURE() << "wrote the output of a file that changed";
            } catch (const EInOutError& E) {
                EXPECT_EQ(std::string(E.what()), "O arquivo " + origem + " mudou de tamanho durante a leitura.");
            }
            // Confirms that the change really happened, so the exception has the cause the test is
            // about.
            EXPECT_TRUE(mudou);
            EXPECT_FALSE(Existe(destino));
            std::filesystem::remove(zip);
            std::filesystem::remove(qvx);
            // With source and encrypted file removed, anything still listed would be a leftover
            // temporary file.
            EXPECT_TRUE(Conteudo().empty());
        }
    }
}

// A disk that fills up half-way: the write fails, the part written goes.
TEST_F(CifraArquivoBackupTest, AFailedWriteLeavesNoPartialFile) {
    teste::EscreveAleatorio(zip, 3 * 1024 * 1024);
    cifra.Cifra(zip, qvx);
    {
        // The limit lets the first 1 MiB buffer through and stops the output 4096 bytes into the
        // second, so a partial file exists when the write fails. The encrypted source was made
        // beforehand, as it needs the full 3 MiB.
        teste::LimiteTamanhoArquivo limite(1024 * 1024 + 4096);
        EXPECT_THROW(cifra.Cifra(zip, pasta / "novo.qvx"), EInOutError);
        EXPECT_THROW(cifra.Decifra(qvx, volta), EInOutError);
    }
    EXPECT_EQ(Conteudo(), (std::vector<std::string>{std::filesystem::path(qvx).filename().string(),
                                                    std::filesystem::path(zip).filename().string()}));
}

// The service stop during an encryption: it ends within a buffer, leaving
// nothing at the target, not even the archive an earlier run wrote there.
TEST_F(CifraArquivoBackupTest, TheStopEndsAnEncryptionAndLeavesNothing) {
    teste::EscreveAleatorio(zip, 3 * 1024 * 1024);
    EscreveArquivo(qvx, "de antes");
    TSinalParada parada;
    int64_t cifrados = 0;
    EXPECT_THROW(cifra.Cifra(
                     zip, qvx,
                     [&](int64_t pValor, int64_t) {
                         cifrados = pValor;
                         if (pValor > 0) parada.Para();
                     },
                     &parada),
                 EOperacaoCancelada);
    // A report after the stop would have overwritten this with a larger value, so equality shows
    // that no second buffer was counted.
    EXPECT_EQ(cifrados, 1024 * 1024) << "ended after the buffer in hand";
    EXPECT_EQ(Conteudo(), std::vector<std::string>{std::filesystem::path(zip).filename().string()});
}

TEST_F(CifraArquivoBackupTest, OutputIsPrivateToTheService) {
    EscreveArquivo(zip, "conteudo");
    cifra.Cifra(zip, qvx);
    cifra.Decifra(qvx, volta);
    for (const std::string& arquivo : {qvx, volta}) {
        struct stat dados {};
        ASSERT_EQ(::stat(arquivo.c_str(), &dados), 0);
        // The mask strips the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group or others.
        EXPECT_EQ(dados.st_mode & 0777, 0600u) << arquivo;
    }
}

}  // namespace
}  // namespace tv
