// The parts of an upload and the join of parts in a folder that another
// account can write: a link planted at a name the helpers write, before or
// while they write, never carries a byte into the file it names; what they
// write is the service's alone (mode 0600).
#include "foundation/FilesUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ArquivosDeTeste.h"
#include "support/PastaTemporaria.h"
#include "support/PlantaLinks.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using teste::LeArquivo;
using teste::PastaTemporaria;

mode_t Modo(const std::string& pCaminho) {
    struct stat dados {};
    return ::lstat(pCaminho.c_str(), &dados) == 0 ? (dados.st_mode & 07777) : 0;
}

class FilesUtilLinksTest : public ::testing::Test {
protected:
    FilesUtilLinksTest() {
        teste::EscreveArquivo(alvo, "intocado");
        ::chmod(alvo.c_str(), 0644);
        teste::EscreveAleatorio(origem, 10 * 1024, 7);
        ::chmod(origem.c_str(), 0644);
    }
    TFilesUtil& files = TFilesUtil::get();
    PastaTemporaria pasta;
    PastaTemporaria fora;
    const std::string alvo = fora / "alvo.txt";
    const std::string origem = pasta / "a.qvx";
};

// A link standing at the name before the write: the write fails and the
// file the link names keeps its bytes.
TEST_F(FilesUtilLinksTest, ALinkAtAWrittenNameIsNeverWrittenThrough) {
    struct Caso {
        std::string nome;
        std::string link;
        std::function<bool()> escreve;
    };
    const std::vector<Caso> casos = {
        {"SplitFile", NomeParteUpload(origem, 2), [&] { return files.SplitFile(origem, 4096) != 0; }},
        {"EscreveParteUpload", NomeParteUpload(origem, 1),
         [&] { return files.EscreveParteUpload(origem, 1, 4096); }},
        {"EscreveParteUpload aberto", NomeParteUpload(origem, 3),
         [&] {
             TArquivoRegular aberto = AbreArquivoRegular(origem, O_RDONLY);
             return files.EscreveParteUpload(aberto.Arquivo, origem, 3, 4096).Aberto();
         }},
        {"CombineFiles", pasta / "junto", [&] { return files.CombineFiles(origem, pasta / "junto"); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(caso.link);
        ASSERT_EQ(::symlink(alvo.c_str(), caso.link.c_str()), 0);
        EXPECT_FALSE(caso.escreve());
        EXPECT_EQ(LeArquivo(alvo), "intocado");
        EXPECT_EQ(Modo(alvo), 0644u);
        EXPECT_TRUE(fs::is_symlink(caso.link)) << "the link is left for whoever planted it";
        fs::remove(caso.link);
    }
}

// Links planted again and again at the names while the helpers write them
// (also right after an older file went): every write either lands in a file
// of its own or fails; none reaches the file the links name.
TEST_F(FilesUtilLinksTest, LinksPlantedWhileWritingNeverReceiveAByte) {
    const std::vector<std::string> nomes = {NomeParteUpload(origem, 1), NomeParteUpload(origem, 2),
                                            NomeParteUpload(origem, 3), pasta / "junto"};
    teste::TPlantadorDeLinks plantador(nomes, alvo);
    ASSERT_TRUE(plantador.AguardaPlantados(4));
    int escritas = 0;
    for (int rodada = 0; rodada < 300; ++rodada) {
        escritas += files.SplitFile(origem, 4096) != 0;
        escritas += files.EscreveParteUpload(origem, 2, 4096);
        escritas += files.CombineFiles(NomeParteUpload(origem, 1), pasta / "junto");
    }
    EXPECT_GT(plantador.Plantados(), 10u);
    EXPECT_EQ(LeArquivo(alvo), "intocado") << escritas << " writes succeeded";
    EXPECT_EQ(Modo(alvo), 0644u);
}

// Parts and the join are the service's alone, whatever mode the source has.
TEST_F(FilesUtilLinksTest, PartsAndTheJoinAreWrittenWithMode0600) {
    ASSERT_EQ(files.SplitFile(origem, 4096), 3);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(Modo(NomeParteUpload(origem, n)), 0600u) << n;
    ASSERT_TRUE(files.CombineFiles(NomeParteUpload(origem, 1), pasta / "junto"));
    EXPECT_EQ(Modo(pasta / "junto"), 0600u);
    EXPECT_TRUE(LeArquivo(pasta / "junto") == LeArquivo(origem));
}

// An older part that is another file's second name (a hard link) is
// replaced by a new file: the other file keeps its bytes.
TEST_F(FilesUtilLinksTest, AnOlderPartWithASecondNameIsReplacedNotRewritten) {
    const std::string segundo = pasta / "segundo-nome";
    teste::EscreveArquivo(segundo, "outro arquivo");
    ASSERT_EQ(::link(segundo.c_str(), NomeParteUpload(origem, 1).c_str()), 0);
    ASSERT_TRUE(files.EscreveParteUpload(origem, 1, 4096));
    EXPECT_EQ(LeArquivo(segundo), "outro arquivo");
    EXPECT_EQ(LeArquivo(NomeParteUpload(origem, 1)), LeArquivo(origem).substr(0, 4096));
}

}  // namespace
}  // namespace tv
