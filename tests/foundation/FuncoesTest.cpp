/*
 * Pins the results of the general helpers in TFuncoes: the shared instance, version numbers, size
 * texts, zero padding, rounding, file names from URLs, the last lines of a file, file sizes and
 * the application folder. Most tests run a table of inputs and expected results through one
 * function and print the input when a case fails. The file tests write real files in a temporary
 * folder, with sizes chosen to fall on the edges of the blocks in which a file is read from its
 * end.
 */
#include "foundation/Funcoes.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::PastaTemporaria;

TEST(FuncoesTest, GetGivesOneInstanceToEveryThread) {
    std::vector<std::thread> threads;
    std::vector<TFuncoes*> vistas(8, nullptr);
    // Each thread writes only its own slot of a vector that no longer grows, so no lock is needed.
    // The index is captured by value because the loop changes it while threads start, and the
    // joins must come before the slots are read.
    for (size_t i = 0; i < vistas.size(); ++i) threads.emplace_back([&, i] { vistas[i] = TFuncoes::get(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<TFuncoes*>(vistas.begin(), vistas.end()).size(), 1u);
    EXPECT_EQ(vistas[0], TFuncoes::get());
}

TEST(FuncoesTest, VersaoEmNumeroReadsDigitsAndLettersUpToSeven) {
    // Digits are kept and the letters a to f count as 1 to 6, so "beta" gives 2, 5 and 1, the t
    // being dropped. Text from an opening parenthesis on is ignored. Six digits gain a closing
    // zero, as 123456 becomes 1234560, and anything after the seventh is cut.
    const std::vector<std::pair<std::string, int32_t>> casos = {
        {"2.5.0.1(beta)", 2501}, {"1.2.3.4.5.6", 1234560}, {"12.34.56.78", 1234567},
        {"3.0.f", 306},          {"beta", 251},            {"10.1", 101},
        {"9.9.9", 999},          {"v.29.07ze0", 2907500},  {"g1", 1},
        {"  2.5  ", 25},         {"(1.2)", 0},             {"xyz", 0},
        {"", 0},                 {"   ", 0},
    };
    for (const auto& [texto, numero] : casos) EXPECT_EQ(TFuncoes::VersaoEmNumero(texto), numero) << texto;
    // The dots carry no weight: 10.1 becomes 101 and ranks below 9.9.9, which becomes 999.
    EXPECT_LT(TFuncoes::VersaoEmNumero("10.1"), TFuncoes::VersaoEmNumero("9.9.9"));
}

TEST(FuncoesTest, SizeTextsPickTheUnitAndWriteTwoDecimalsWithAPoint) {
    struct Caso {
        std::string texto;
        std::string esperado;
    };
    using F = TFuncoes;
    // The flag selects steps of 1000 when true and 1024 when false: 1536 bytes are 1.54 KB or 1.50
    // KB. The unit is chosen before rounding, so 999999 bytes stay at 1000.00 KB. No unit below
    // the input's own is used, and bytes start at KB. Only an exact zero gives "Nenhum"; -1 byte
    // rounds to 0.00 KB, without a minus sign.
    const std::vector<Caso> casos = {
        {F::TamanhoArquivoFromBytesToString(0, true), "Nenhum"},
        {F::TamanhoArquivoFromBytesToString(0, false), "Nenhum"},
        {F::TamanhoArquivoFromBytesToString(1536, false), "1.50 KB"},
        {F::TamanhoArquivoFromBytesToString(1536, true), "1.54 KB"},
        {F::TamanhoArquivoFromBytesToString(1125, true), "1.13 KB"},  // a tie rounds away from zero
        {F::TamanhoArquivoFromBytesToString(999999, true), "1000.00 KB"},
        {F::TamanhoArquivoFromBytesToString(1000000, true), "1.00 MB"},
        {F::TamanhoArquivoFromBytesToString(999999999, true), "1000.00 MB"},
        {F::TamanhoArquivoFromBytesToString(1000000000, true), "1.00 GB"},
        {F::TamanhoArquivoFromBytesToString(1048575, false), "1024.00 KB"},
        {F::TamanhoArquivoFromBytesToString(1048576, false), "1.00 MB"},
        {F::TamanhoArquivoFromBytesToString(1073741824, false), "1.00 GB"},
        {F::TamanhoArquivoFromBytesToString(5368709120, false), "5.00 GB"},
        {F::TamanhoArquivoFromBytesToString(-2048, false), "-2.00 KB"},
        {F::TamanhoArquivoFromBytesToString(-1, false), "0.00 KB"},
        {F::TamanhoArquivoFromKilobytesToString(0, false), "Nenhum"},
        {F::TamanhoArquivoFromKilobytesToString(1.5, true), "1.50 KB"},
        {F::TamanhoArquivoFromKilobytesToString(999.999, true), "1000.00 KB"},
        {F::TamanhoArquivoFromKilobytesToString(1000, true), "1.00 MB"},
        {F::TamanhoArquivoFromKilobytesToString(1023.5, false), "1023.50 KB"},
        {F::TamanhoArquivoFromKilobytesToString(1024, false), "1.00 MB"},
        {F::TamanhoArquivoFromKilobytesToString(1e6, true), "1.00 GB"},
        {F::TamanhoArquivoFromKilobytesToString(1048576, false), "1.00 GB"},
        {F::TamanhoArquivoFromMegabytesToString(0, true), "Nenhum"},
        {F::TamanhoArquivoFromMegabytesToString(0.5, true), "0.50 MB"},
        {F::TamanhoArquivoFromMegabytesToString(999, true), "999.00 MB"},
        {F::TamanhoArquivoFromMegabytesToString(1000, true), "1.00 GB"},
        {F::TamanhoArquivoFromMegabytesToString(1023.99, false), "1023.99 MB"},
        {F::TamanhoArquivoFromMegabytesToString(1024, false), "1.00 GB"},
    };
    for (size_t i = 0; i < casos.size(); ++i) EXPECT_EQ(casos[i].texto, casos[i].esperado) << "caso " << i;
}

TEST(FuncoesTest, StrZeroTrimsKeepsTheRightmostCharactersAndPadsWithZeros) {
    // Trimming comes before counting, so "  12  " with size 4 has two characters and gets two
    // zeros. A size of zero or less gives empty text. The literal "\xff" "1" is split because the
    // hexadecimal escape would otherwise take the 1 as one of its digits.
    const std::vector<std::tuple<std::string, int32_t, std::string>> casos = {
        {"12", 5, "00012"}, {"  12  ", 4, "0012"}, {"123456", 3, "456"}, {"", 3, "000"},
        {"\t9\n", 2, "09"}, {"abc", 0, ""},        {"7", -1, ""},
        // Characters, not bytes; a byte that is no character counts as one.
        {"ção", 5, "00ção"}, {"ação", 3, "ção"},   {"€5", 3, "0€5"}, {"\xff" "1", 3, "0\xff" "1"},
    };
    for (const auto& [valor, tamanho, esperado] : casos)
        EXPECT_EQ(TFuncoes::StrZero(valor, tamanho), esperado) << "'" << valor << "' " << tamanho;
}

TEST(FuncoesTest, RoundGoesHalfAwayFromZeroOnTheDecimalValue) {
    // A double holds 2.675 and 1.005 as slightly less than written, so rounding the binary value
    // would give 2.67 and 1.00. Negative decimals round to the left of the point: -2 turns
    // 1234.5678 into 1200. Infinity gives 0.
    const std::vector<std::tuple<double, int32_t, double>> casos = {
        {2.675, 2, 2.68},   {1.005, 2, 1.01},          {-2.5, 0, -3},      {2.4999, 0, 2},
        {0.125, 2, 0.13},   {-0.125, 2, -0.13},        {1234.5678, -2, 1200}, {3.14159, 4, 3.1416},
        {0, 2, 0},          {std::numeric_limits<double>::infinity(), 2, 0},
    };
    for (const auto& [valor, decimais, esperado] : casos)
        EXPECT_DOUBLE_EQ(TFuncoes::Round(valor, decimais), esperado) << valor << " " << decimais;
}

TEST(FuncoesTest, ExtractFileNameFromURLAndIIF) {
    // The name starts after the last slash or colon, whichever comes later, so a URL that ends in
    // a slash has an empty name.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"https://servidor/versoes/Setup.zip", "Setup.zip"}, {"C:arquivo", "arquivo"},
        {"a/b:c", "c"}, {"https://servidor/versoes/", ""}, {"semseparador", "semseparador"},
    };
    for (const auto& [url, nome] : casos) EXPECT_EQ(TFuncoes::ExtractFileNameFromURL(url), nome) << url;
    EXPECT_EQ(TFuncoes::IIF(true, 1, 2), 1);
    // The explicit type turns the literals into strings, so the check compares text and not
    // pointers.
    EXPECT_EQ(TFuncoes::IIF<std::string>(false, "a", "b"), "b");
}

TEST(FuncoesTest, RetornaUltimasLinhasArquivoTrimsTheLastLinesAndEndsEachWithABar) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta / "saida.txt";
    // A count of -1 means all lines, while 0 and -2 give none. CR, LF and CR LF each end one line,
    // an empty line in the middle counts as a line, and a line end at the close of the file adds
    // none.
    const std::vector<std::tuple<std::string, int32_t, std::string>> casos = {
        {"a\nb\nc\n", 5, "a | b | c | "},
        {"a\nb\nc", 2, "b | c | "},
        {"  a  \r\n\tb\r\nc", -1, "a | b | c | "},
        {"a\rb\r\nc\n\nd", 3, "c |  | d | "},
        {"a\n", 1, "a | "},
        {"a\nb", 0, ""},
        {"a\nb", -2, ""},
        {"", 3, ""},
    };
    for (const auto& [conteudo, linhas, esperado] : casos) {
        EscreveArquivo(arquivo, conteudo);
        EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(arquivo, linhas), esperado) << linhas;
    }
    EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(pasta / "nao-existe.txt", 5), "");
    EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(pasta.Caminho(), 5), "");
}

TEST(FuncoesTest, RetornaUltimasLinhasArquivoReadsLargeFilesFromTheirEnd) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta / "grande.txt";
    std::string conteudo;
    for (int i = 1; i <= 200000; ++i) conteudo += "linha " + std::to_string(i) + "\r\n";
    EscreveArquivo(arquivo, conteudo);
    EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(arquivo, 3), "linha 199998 | linha 199999 | linha 200000 | ");

    // A last line longer than the first window read.
    const std::string longa(300000, 'x');
    EscreveArquivo(arquivo, conteudo + "antes\n" + longa);
    EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(arquivo, 2), "antes | " + longa + " | ");

    // A tool's capture without a line end for megabytes: at most its last
    // MiB is read, and the line is given cut to that.
    const std::string enorme(8 * 1024 * 1024, 'z');
    EscreveArquivo(arquivo, "antes\n" + enorme + "\nfim\n");
    // The closing "\nfim\n" takes 5 bytes of the last MiB, which leaves 1048571 for the z
    // characters. The line "antes" lies before that range, so two lines come back although three
    // were asked for.
    EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(arquivo, 3), std::string(1024 * 1024 - 5, 'z') + " | fim | ");

    // The first window starts between the CR and the LF of one line end.
    const std::string fim = "tres\n" + std::string(65536 - 7, 'y') + "\n";
    EscreveArquivo(arquivo, "um\r\ndois\r\n" + fim);
    EXPECT_EQ(TFuncoes::RetornaUltimasLinhasArquivo(arquivo, 3),
              "dois | tres | " + std::string(65536 - 7, 'y') + " | ");
}

TEST(FuncoesTest, TamanhoArquivoMeasuresFilesAndGivesZeroForMissingOnes) {
    PastaTemporaria pasta;
    for (const size_t tamanho : {size_t{0}, size_t{1}, size_t{1048579}}) {
        EscreveArquivo(pasta / "a.bin", std::string(tamanho, 'z'));
        EXPECT_EQ(TFuncoes::TamanhoArquivo(pasta / "a.bin"), static_cast<int64_t>(tamanho));
    }
    // A missing file and a folder give the same 0 as an empty file, so the size cannot tell
    // whether the file exists.
    EXPECT_EQ(TFuncoes::TamanhoArquivo(pasta / "nao-existe.bin"), 0);
    EXPECT_EQ(TFuncoes::TamanhoArquivo(pasta.Caminho()), 0);


    // A socket file exists but cannot be opened, not even by root.
    const std::string soquete = pasta / "soquete";
    const int descritor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    // sun_path is a short fixed array, so the copy is bounded by its size and always terminated.
    // The bind that follows is what creates the socket file.
    std::snprintf(endereco.sun_path, sizeof endereco.sun_path, "%s", soquete.c_str());
    ASSERT_EQ(::bind(descritor, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    // The exception is caught by hand because its message is checked as well; the prefix must
    // stand at the very start, and what follows it is left open.
    try {
        TFuncoes::TamanhoArquivo(soquete);
        ADD_FAILURE() << "sem exceção";
    } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()).rfind("Falha ao capturar tamanho do arquivo: ", 0), 0u) << E.what();
    }
    ::close(descritor);
}

TEST(FuncoesTest, RetornaCaminhoAplicacaoAtualIsTheApplicationFolder) {
    // parent_path drops the final slash, which the function's result must have.
    EXPECT_EQ(TFuncoes::RetornaCaminhoAplicacaoAtual(),
              std::filesystem::path(CaminhoExecutavel()).parent_path().string() + "/");
    PastaTemporaria pasta;
    // The folder set here takes the place of the executable's for later calls, so the check
    // against the executable's path has to come first.
    DefinePastaAplicacao(pasta.Caminho());
    EXPECT_EQ(TFuncoes::RetornaCaminhoAplicacaoAtual(), pasta.Caminho());
    DefinePastaAplicacao("");
}

}  // namespace
}  // namespace tv
