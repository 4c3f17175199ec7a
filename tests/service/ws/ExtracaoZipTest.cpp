// Unpacking downloaded archives: nothing is ever written outside the target.
#include "service/ws/ExtracaoZip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Excecao.h"
#include "service/ws/ApoioWS.h"
#include "support/ArquivosDeTeste.h"
#include "support/LimiteTamanhoArquivo.h"
#include "support/PastaTemporaria.h"

namespace tv::ws {
namespace {

namespace fs = std::filesystem;
using teste::EntradaZip;
using teste::LeArquivo;

// Everything below a folder, as sorted relative names.
std::vector<std::string> Conteudo(const std::string& pPasta) {
    // The iterator raises when pPasta does not exist, so a test that compares a folder with an
    // empty list also proves that the folder is there. Folder links are listed but not entered.
    std::vector<std::string> nomes;
    for (const auto& item : fs::recursive_directory_iterator(pPasta))
        nomes.push_back(fs::relative(item.path(), pPasta).string());
    // Directory iteration has no defined order; without the sort the comparisons would depend on
    // the file system.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

TEST(ExtracaoZipTest, ExtractsFoldersAndFilesAndReplacesOldOnes) {
    teste::PastaTemporaria pasta;
    fs::create_directory(pasta / "destino");
    // The old content is longer than the new one on purpose: writing over it without truncating
    // would leave "novogo e mais comprido".
    teste::EscreveArquivo(pasta / "destino/programa", "antigo e mais comprido");
    // No entry creates "sub" or "sub/fundo", so the extraction has to make missing parents itself,
    // and the "." steps must drop out: "./sub/./fundo/dado.bin" ends up as sub/fundo/dado.bin.
    teste::CriaZip(pasta / "v.zip", {{"programa", "novo"},
                                     {"docs/", "", S_IFDIR},
                                     {"docs/leia.txt", "texto"},
                                     {"./sub/./fundo/dado.bin", std::string(200000, '\x07')}});
    ExtraiZip(pasta / "v.zip", pasta / "destino");
    EXPECT_EQ(LeArquivo(pasta / "destino/programa"), "novo");
    EXPECT_EQ(LeArquivo(pasta / "destino/docs/leia.txt"), "texto");
    EXPECT_EQ(LeArquivo(pasta / "destino/sub/fundo/dado.bin"), std::string(200000, '\x07'));
}

TEST(ExtracaoZipTest, HostileEntriesRefuseTheWholeArchiveAndWriteNothing) {
    // Each archive starts with a harmless bom.txt, so checking entries one at a time while writing
    // would leave that file behind. The second entry is the bad one: a parent step, a backslash
    // path, an absolute path, a drive letter, a link or a FIFO.
    const std::vector<std::vector<EntradaZip>> arquivos = {
        {{"bom.txt", "a"}, {"../x", "fora"}},
        {{"bom.txt", "a"}, {"sub/../../x", "fora"}},
        {{"bom.txt", "a"}, {"..\\x", "fora"}},
        {{"bom.txt", "a"}, {"/tmp/x", "fora"}},
        {{"bom.txt", "a"}, {"\\x", "fora"}},
        {{"bom.txt", "a"}, {"C:/x", "fora"}},
        {{"bom.txt", "a"}, {"x", "../fora", S_IFLNK}},
        {{"bom.txt", "a"}, {"x", "", S_IFIFO}},
    };
    for (size_t i = 0; i < arquivos.size(); ++i) {
        teste::PastaTemporaria pasta;
        // The extra "base" level makes an escape visible: "../x" taken from base/destino would
        // land in base/x, which the listing below covers.
        fs::create_directories(pasta / "base/destino");
        teste::CriaZip(pasta / "v.zip", arquivos[i]);
        EXPECT_THROW(ExtraiZip(pasta / "v.zip", pasta / "base/destino"), Exception) << "archive " << i;
        EXPECT_EQ(Conteudo(pasta / "base"), std::vector<std::string>{"destino"}) << "archive " << i;
        // Another program may own a /tmp/x, so its existence alone is no failure; only the content
        // "fora" shows that the entry was written there.
        EXPECT_FALSE(fs::exists("/tmp/x") && LeArquivo("/tmp/x") == "fora");
    }
}

TEST(ExtracaoZipTest, LinksPlantedInTheTargetAreNotFollowed) {
    teste::PastaTemporaria pasta;
    fs::create_directories(pasta / "destino");
    fs::create_directories(pasta / "fora");
    teste::EscreveArquivo(pasta / "fora/alvo", "intacto");
    // The two links test different positions: "pasta" is a folder in the middle of an entry's
    // path, "arquivo" is the final name that would be opened for writing.
    fs::create_directory_symlink(pasta / "fora", pasta / "destino/pasta");
    fs::create_symlink(pasta / "fora/alvo", pasta / "destino/arquivo");

    teste::CriaZip(pasta / "a.zip", {{"pasta/novo", "x"}});
    EXPECT_THROW(ExtraiZip(pasta / "a.zip", pasta / "destino"), Exception);
    teste::CriaZip(pasta / "b.zip", {{"arquivo", "x"}});
    EXPECT_THROW(ExtraiZip(pasta / "b.zip", pasta / "destino"), Exception);

    // The listing shows that nothing was created through the folder link, the content that nothing
    // was overwritten through the file link.
    EXPECT_EQ(Conteudo(pasta / "fora"), std::vector<std::string>{"alvo"});
    EXPECT_EQ(LeArquivo(pasta / "fora/alvo"), "intacto");
}

// A version is downloaded into the folder it is extracted into: an entry
// named like the archive would replace it.
TEST(ExtracaoZipTest, EntryNamedLikeTheArchiveIsRefusedAndTheArchiveKept) {
    teste::PastaTemporaria pasta;
    fs::create_directory(pasta / "VERSOES_N");
    // The valid "programa" comes before the clashing entry, so the final listing also proves that
    // the refusal precedes the first write.
    teste::CriaZip(pasta / "VERSOES_N/pacote.zip", {{"programa", "novo"}, {"pacote.zip", "outro"}});
    const std::string antes = LeArquivo(pasta / "VERSOES_N/pacote.zip");
    try {
        ExtraiZip(pasta / "VERSOES_N/pacote.zip", pasta / "VERSOES_N");
        ADD_FAILURE() << "extracted";
    } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()),
                  "entrada recusada no arquivo zip: \"pacote.zip\" (o caminho do próprio arquivo zip)");
    }
    EXPECT_EQ(LeArquivo(pasta / "VERSOES_N/pacote.zip"), antes);
    EXPECT_EQ(Conteudo(pasta / "VERSOES_N"), std::vector<std::string>{"pacote.zip"});
}

// A forged or damaged entry that inflates past its recorded size (deflate
// expands a thousandfold) fails once past that size, never after filling the
// disk, and leaves nothing of itself; one that ends short of it fails too.
TEST(ExtracaoZipTest, EntryThatDisagreesWithItsRecordedSizeFailsWithinThatSize) {
    const uint32_t real = 8 * 1024 * 1024;
    // 1000 is passed early in the 8388608 real bytes, while 8388609 is one byte more than the data
    // can supply.
    for (const uint32_t registrado : {uint32_t{1000}, real + 1}) {
        SCOPED_TRACE(registrado);
        teste::PastaTemporaria pasta;
        teste::CriaZip(pasta / "v.zip", {{"programa", std::string(real, '\0')}});
        teste::RegistraTamanhoZip(pasta / "v.zip", registrado);
        {
            // Room for the recorded size and not much more: a write past it
            // fails as "File too large" instead of at the entry.
            teste::LimiteTamanhoArquivo limite(std::min(registrado, real) + 512 * 1024);
            // The file size limit is 525288 bytes in the first case (1000 + 524288) and 8912896 in
            // the second, where all the real data fits and only the missing byte can cause the
            // failure.
            try {
                ExtraiZip(pasta / "v.zip", pasta / "destino");
                ADD_FAILURE() << "extracted an entry of another size";
            } catch (const Exception& E) {
                EXPECT_NE(std::string(E.what()).find("tamanho diferente do registrado"), std::string::npos)
                    << E.what();
            }
        }
        // The extraction itself must have created "destino", since the test does not; it has to
        // remain, but empty.
        EXPECT_EQ(Conteudo(pasta / "destino"), std::vector<std::string>{});
    }
}

TEST(ExtracaoZipTest, DamagedOrMissingArchivesRaise) {
    teste::PastaTemporaria pasta;
    // The text begins with the signature of a zip entry, so looking at the first bytes is not
    // enough to accept a file.
    teste::EscreveArquivo(pasta / "ruim.zip", "PK\x03\x04 isto nao e um zip");
    EXPECT_THROW(ExtraiZip(pasta / "ruim.zip", pasta / "destino"), Exception);
    EXPECT_THROW(ExtraiZip(pasta / "nao-existe.zip", pasta / "destino"), Exception);
}

}  // namespace
}  // namespace tv::ws
