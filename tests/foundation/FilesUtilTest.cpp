// The file helpers on real files: splitting into parts and joining them,
// locks, MD5 texts agreeing with the system tools, a FIFO never waited on,
// and a file's local modification date.
#include "foundation/FilesUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "foundation/GlobalVAR.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "support/ArquivosDeTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/FifoSemEspera.h"
#include "support/MensagemDaRecusa.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using teste::EscreveAleatorio;
using teste::LeArquivo;
using teste::PastaTemporaria;

// The system's md5sum of a file, upper case.
std::string Md5sum(const std::string& pCaminho) {
    // md5sum prints the 32 hex digits first and then the file name, so the first 32 characters are
    // the digest alone. Shorter output gives a shorter text, which then fails the comparison in
    // the test.
    std::string resumo = teste::ExecutaPrograma({"md5sum", pCaminho}).Saida.substr(0, 32);
    // md5sum writes lower case while CalculaMD5 answers in upper case. The cast to unsigned char
    // is needed because toupper is undefined for a negative char.
    for (auto& c : resumo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return resumo;
}

// file_size throws for a missing file, so an absent part fails the test instead of counting as
// size 0. The result is signed to compare directly with the int64_t sizes in the cases.
int64_t Tamanho(const std::string& pCaminho) { return static_cast<int64_t>(fs::file_size(pCaminho)); }

class FilesUtilTest : public ::testing::Test {
protected:
    TFilesUtil& files = TFilesUtil::get();
    // The test framework builds a new fixture for each test, so names such as "junto" can be
    // reused between tests without meeting old files.
    PastaTemporaria pasta;
};

TEST_F(FilesUtilTest, SplitFileWritesTheExactParts) {
    struct Caso {
        // Source size, part size, expected number of parts and expected size of the last part, all
        // sizes in bytes.
        int64_t tamanho, parte, partes, ultima;
    };
    // 25 MiB is 26214400 bytes, exactly 10 parts of 2621440, so the last part is full. One byte
    // more needs an 11th part holding that single byte. A source smaller than one part still gives
    // one part, of the source's own size.
    const std::vector<Caso> casos = {
        {25 * 1024 * 1024, 2621440, 10, 2621440},
        {25 * 1024 * 1024 + 1, 2621440, 11, 1},
        {5, 10, 1, 5},
        {3, 1, 3, 1},
    };
    for (const auto& c : casos) {
        // Each case needs its own folder: the 11 parts of the second case would otherwise still be
        // there when the third one checks that no part 2 exists.
        PastaTemporaria local;
        const std::string origem = local / "7d1e.qvx";
        EscreveAleatorio(origem, c.tamanho);
        ASSERT_EQ(files.SplitFile(origem, c.parte), c.partes) << c.tamanho;
        std::string juntas;
        for (int64_t n = 1; n <= c.partes; ++n) {
            const std::string nome = NomeParteUpload(origem, n);
            EXPECT_EQ(Tamanho(nome), n == c.partes ? c.ultima : c.parte) << nome;
            juntas += LeArquivo(nome);
        }
        // An exact multiple of the part size must not leave an empty extra part behind the last
        // one.
        EXPECT_FALSE(fs::exists(NomeParteUpload(origem, c.partes + 1)));
        // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 25 MiB.
        EXPECT_TRUE(juntas == LeArquivo(origem));

        // One part at a time, in any order, gives the same parts.
        EXPECT_EQ(files.ContaPartes(origem, c.parte), c.partes);
        // Runs from the last part to the first, so no part can depend on the one before it having
        // just been written. Removing the file first makes sure that the bytes read back come from
        // this call.
        for (int64_t n = c.partes; n >= 1; --n) {
            const std::string nome = NomeParteUpload(origem, n);
            const std::string antes = LeArquivo(nome);
            fs::remove(nome);
            ASSERT_TRUE(files.EscreveParteUpload(origem, n, c.parte)) << nome;
            EXPECT_TRUE(LeArquivo(nome) == antes) << nome;
        }
        // Part numbers run from 1 to the part count. Both neighbours of that range are refused,
        // and the refused upper one leaves no file.
        EXPECT_FALSE(files.EscreveParteUpload(origem, 0, c.parte));
        EXPECT_FALSE(files.EscreveParteUpload(origem, c.partes + 1, c.parte));
        EXPECT_FALSE(fs::exists(NomeParteUpload(origem, c.partes + 1)));
    }
}

TEST_F(FilesUtilTest, SplitFileFailuresAnswerZeroAndWriteNothing) {
    teste::EscreveArquivo(pasta / "vazio.qvx", "");
    // An empty source has no parts, so its answer is the same 0 as for a missing file or an
    // unusable part size.
    EXPECT_EQ(files.SplitFile(pasta / "vazio.qvx", 10), 0);
    EXPECT_EQ(files.SplitFile(pasta / "falta.qvx", 10), 0);
    teste::EscreveArquivo(pasta / "a.qvx", "0123456789");
    EXPECT_EQ(files.SplitFile(pasta / "a.qvx", 0), 0);
    EXPECT_EQ(files.SplitFile(pasta / "a.qvx", -1), 0);
    EXPECT_EQ(files.SplitFile(pasta.Caminho(), 10), 0);  // a folder
    // Named like its own second part: splitting would overwrite the source.
    teste::EscreveArquivo(pasta / "b.002", "0123456789");
    // Ten bytes in parts of 4 make three parts, and the second would be named b.002, which is the
    // source itself.
    EXPECT_EQ(files.SplitFile(pasta / "b.002", 4), 0);
    EXPECT_EQ(LeArquivo(pasta / "b.002"), "0123456789");
    // Part 1 would be b.001 and not the source, yet it is refused too: the clash with another
    // part's name is enough to stop a single-part write.
    EXPECT_FALSE(files.EscreveParteUpload(pasta / "b.002", 1, 4));
    EXPECT_FALSE(files.EscreveParteUpload(pasta / "vazio.qvx", 1, 10));
    EXPECT_EQ(files.ContaPartes(pasta / "falta.qvx", 10), 0);
    EXPECT_EQ(files.ContaPartes(pasta / "a.qvx", 0), 0);
    // The three entries are the sources created above, so none of the refused calls left a part
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta.Caminho()), fs::directory_iterator()), 3);
}

TEST_F(FilesUtilTest, MorePartsThanTheNumberingHoldsIsAFailureNotAWrap) {
    // With one-byte parts this source needs one part more than MaximoPartesUpload allows.
    EscreveAleatorio(pasta / "c.qvx", MaximoPartesUpload + 1);
    EXPECT_EQ(files.SplitFile(pasta / "c.qvx", 1), 0);
    // The count is checked before any writing: not even the first part exists after the refusal.
    EXPECT_FALSE(fs::exists(pasta / "c.001"));
    // Past 999 parts the numbers simply grow a digit.
    EXPECT_EQ(files.SplitFile(pasta / "c.qvx", 65), 1009);
    EXPECT_EQ(Tamanho(pasta / "c.999"), 65);
    // The source has 65536 bytes. 1008 full parts of 65 take 65520, which leaves 16 for part 1009.
    EXPECT_EQ(Tamanho(pasta / "c.1009"), 65536 - 1008 * 65);
}

// flock locks belong to the open file description, so a second open in this same process conflicts
// with the helper's own open just as another process would. Closing the descriptor at the end of
// each block releases the lock before the next block starts.
TEST_F(FilesUtilTest, SplitFileRespectsLocks) {
    teste::EscreveArquivo(pasta / "d.qvx", "0123456789");
    {
        // Another reader does not stop the split.
        const int leitor = ::open((pasta / "d.qvx").c_str(), O_RDONLY);
        // A shared lock is compatible with other shared locks, so the split can still read the
        // source; 10 bytes in parts of 4 give 3 parts.
        ASSERT_EQ(::flock(leitor, LOCK_SH | LOCK_NB), 0);
        EXPECT_EQ(files.SplitFile(pasta / "d.qvx", 4), 3);
        ::close(leitor);
    }
    {
        // A writer holding the source does.
        const int escritor = ::open((pasta / "d.qvx").c_str(), O_RDWR);
        ASSERT_EQ(::flock(escritor, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(files.SplitFile(pasta / "d.qvx", 4), 0);
        ::close(escritor);
    }
    {
        // So does a part held by someone else; it is left as it was.
        teste::EscreveArquivo(pasta / "d.002", "ocupado");
        const int outro = ::open((pasta / "d.002").c_str(), O_RDONLY);
        // Even a shared lock on the part stops the split, since writing the part needs it
        // exclusively. The parts of the first block are still in the folder, so this also covers a
        // split over older parts.
        ASSERT_EQ(::flock(outro, LOCK_SH | LOCK_NB), 0);
        EXPECT_EQ(files.SplitFile(pasta / "d.qvx", 4), 0);
        EXPECT_EQ(LeArquivo(pasta / "d.002"), "ocupado");
        ::close(outro);
    }
}

TEST_F(FilesUtilTest, SplitFileLogsTheSourceSize) {
    DefineGlobaisDoPrograma();
    teste::EscreveArquivo(pasta / "e.qvx", std::string(1234, 'e'));
    ASSERT_EQ(files.SplitFile(pasta / "e.qvx", 1000), 2);
    // The log has to be waited for before it is read, or the line of this split might not be in
    // the file yet.
    LogArquivo().AguardaEscritas();
    const std::string log = LeArquivo(LogArquivo().NomeLog());
    // Searched from the end, so an equal line from an earlier run in the same log is not the one
    // examined.
    const size_t fim = log.rfind("] Tamanho arquivo para Split: 1234\r\n");
    // On failure only the last 2000 characters of the log are shown.
    ASSERT_NE(fim, std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    // The line starts after the previous line break. If there is none, rfind answers npos, npos +
    // 1 wraps to 0 and fim - inicio to fim + 1, so the cut below is still right for the first
    // line. It ends with the "]" found at fim.
    const size_t inicio = log.rfind("\n", fim);
    const std::string linha = log.substr(inicio + 1, fim - inicio);
    EXPECT_NE(linha.find(" DEBUG  : [TFilesUtil "), std::string::npos) << linha;
}

TEST_F(FilesUtilTest, SplitCombineAndMd5AgreeWithTheSystemTools) {
    const std::string origem = pasta / "f6a1.qvx";
    // Thirteen parts of 3 MiB cover 39 MiB, and the 14th takes the remaining 1 MiB and 12345
    // bytes, so the join has to handle a short last part.
    EscreveAleatorio(origem, 40 * 1024 * 1024 + 12345, 99);
    const std::string md5 = files.CalculaMD5(origem);
    ASSERT_EQ(md5.size(), 32u);
    EXPECT_EQ(md5, Md5sum(origem));

    ASSERT_EQ(files.SplitFile(origem, 3 * 1024 * 1024), 14);
    // Only the first part's name is given; the join works out the names of the following parts
    // itself.
    ASSERT_TRUE(files.CombineFiles(NomeParteUpload(origem, 1), pasta / "junto.bin"));
    EXPECT_EQ(Tamanho(pasta / "junto.bin"), Tamanho(origem));
    EXPECT_EQ(files.CalculaMD5(pasta / "junto.bin"), md5);
    EXPECT_EQ(Md5sum(pasta / "junto.bin"), md5);
}

// The join has no count to compare with: a gap in the numbering is simply the end. Here g.003 is
// missing, so g.004 is left out and the answer is still true.
TEST_F(FilesUtilTest, CombineFilesStopsAtTheFirstMissingPart) {
    teste::EscreveArquivo(pasta / "g.001", "um-");
    teste::EscreveArquivo(pasta / "g.002", "dois-");
    teste::EscreveArquivo(pasta / "g.004", "quatro");
    // The old content is longer than the join, so a target that was not emptied first would show a
    // leftover tail.
    teste::EscreveArquivo(pasta / "junto", "conteúdo antigo, mais longo");
    EXPECT_TRUE(files.CombineFiles(pasta / "g.001", pasta / "junto"));
    EXPECT_EQ(LeArquivo(pasta / "junto"), "um-dois-");

    // Without a first part the join fails, but the target has already been created by then and
    // stays behind with 0 bytes. A caller cannot take its existence as success.
    EXPECT_FALSE(files.CombineFiles(pasta / "h.001", pasta / "vazio"));
    EXPECT_TRUE(fs::exists(pasta / "vazio"));
    EXPECT_EQ(Tamanho(pasta / "vazio"), 0);

    // A target that is one of the parts is not touched.
    EXPECT_FALSE(files.CombineFiles(pasta / "g.001", pasta / "g.002"));
    EXPECT_EQ(LeArquivo(pasta / "g.002"), "dois-");
}

// An empty file has a real digest, while a missing file or a folder gives an empty text, so
// callers can tell the two apart.
TEST_F(FilesUtilTest, Md5Texts) {
    teste::EscreveArquivo(pasta / "vazio", "");
    teste::EscreveArquivo(pasta / "abc", "abc");
    EXPECT_EQ(files.CalculaMD5(pasta / "vazio"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(files.CalculaMD5(pasta / "abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(files.CalculaMD5(pasta / "falta"), "");
    EXPECT_EQ(files.CalculaMD5(pasta.Caminho()), "");
}

// A FIFO where a source, a part or a target is expected fails the operation
// at once: opened blocking, it would hold the upload or the confirmation
// until a peer came.
TEST_F(FilesUtilTest, AFifoForAFileFailsAtOnceAndIsNeverWaitedOn) {
    const std::string fifo = pasta / "f.qvx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    teste::EscreveArquivo(pasta / "p.qvx", "parte um");
    // This is p.002, the name the join looks for after p.qvx. If it were missing the join would
    // end there with success; a FIFO in its place must make it fail.
    const std::string parteFifo = NomeParteUpload(pasta / "p.qvx", 2);
    ASSERT_EQ(::mkfifo(parteFifo.c_str(), 0600), 0);
    teste::EscreveArquivo(pasta / "q.qvx", "origem");
    struct Caso {
        std::string nome;
        std::string fifo;  // the FIFO the operation meets
        // Every operation answers as text so that counts, booleans, digests and messages fit one
        // table; a false becomes "0".
        std::function<std::string()> opera;
        std::string esperado;
    };
    const auto recusa = teste::MensagemDaRecusa;
    const std::vector<Caso> casos = {
        {"SplitFile", fifo, [&] { return std::to_string(files.SplitFile(fifo, 4)); }, "0"},
        {"ContaPartes", fifo, [&] { return std::to_string(files.ContaPartes(fifo, 4)); }, "0"},
        {"EscreveParteUpload", fifo, [&] { return std::to_string(files.EscreveParteUpload(fifo, 1, 4)); }, "0"},
        {"CalculaMD5", fifo, [&] { return files.CalculaMD5(fifo); }, ""},
        {"CombineFiles de uma parte FIFO", parteFifo,
         [&] { return std::to_string(files.CombineFiles(pasta / "p.qvx", pasta / "junto")); }, "0"},
        {"CombineFiles sobre um FIFO", fifo,
         [&] { return std::to_string(files.CombineFiles(pasta / "q.qvx", fifo)); }, "0"},
        {"GetFileDate", fifo, [&] { return recusa([&] { files.GetFileDate(fifo); }); },
         "Não foi possível abrir o arquivo " + fifo + ": não é um arquivo comum."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The helper is given the FIFO the operation meets, which for the join of parts is the
        // second part and not the file passed to the call.
        EXPECT_EQ(teste::SemEsperarNoFifo(caso.fifo, caso.opera), caso.esperado);
        EXPECT_FALSE(fs::exists(pasta / "f.001"));
    }
}

TEST_F(FilesUtilTest, GetFileDateReadsTheLocalModificationDate) {
    const std::string arquivo = pasta / "h.zip";
    teste::EscreveArquivo(arquivo, "x");
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 14;
    // One minute before local midnight: in a zone behind UTC the UTC date is already the 15th, so
    // a conversion that ignored the local zone would show there.
    local.tm_hour = 23;
    local.tm_min = 59;
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t momento = std::mktime(&local);
    const struct timespec tempos[2] = {{momento, 0}, {momento, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, arquivo.c_str(), tempos, 0), 0);
    EXPECT_EQ(files.GetFileDate(arquivo), "14/12/2026");

    EXPECT_THROW(files.GetFileDate(pasta / "falta.zip"), EInOutError);
    const int outro = ::open(arquivo.c_str(), O_RDONLY);
    // A shared lock held elsewhere is enough to make GetFileDate raise. Once it is closed, the
    // same call answers again, so the failed attempt leaves nothing behind that blocks the next
    // one.
    ASSERT_EQ(::flock(outro, LOCK_SH | LOCK_NB), 0);
    EXPECT_THROW(files.GetFileDate(arquivo), EInOutError);
    ::close(outro);
    EXPECT_EQ(files.GetFileDate(arquivo), "14/12/2026");
}

}  // namespace
}  // namespace tv
