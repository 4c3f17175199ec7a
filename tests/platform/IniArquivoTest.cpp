/*
 * Exercises TIniFile on real files: a test lays down exact bytes, reads or writes through the
 * class, then compares values or the bytes left on disk. Reads are lenient, falling back to the
 * caller's default, while writes change only the line concerned and throw on text that could not
 * be read back. The object can be built before its file exists and follows later changes on disk,
 * which several tests rely on. Links, special files and concurrent writers are covered last.
 */
#include "platform/IniArquivo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Excecao.h"
#include "support/FifoSemEspera.h"
#include "support/MensagemDaRecusa.h"
#include "support/PastaTemporaria.h"

namespace tv {
namespace {

using teste::EscreveArquivo;
using teste::LeArquivo;

// GoogleTest builds a new fixture for each test, so tests share no file.
class IniArquivoTest : public ::testing::Test {
protected:
    teste::PastaTemporaria pasta;
    // Built from pasta, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string arquivo = pasta / "teste.ini";
};

TEST_F(IniArquivoTest, ReadsAsWindowsDoes) {
    // Encodings are mixed on purpose. In "S\xE3o" the byte E3 is not followed by a continuation
    // byte, so it is no UTF-8 and reads as WIN1252, while "Ação" is valid UTF-8 and stays as it
    // is.
    EscreveArquivo(arquivo,
                   "\xEF\xBB\xBF"
                   "solta=antes de qualquer seção\r\n"
                   "; Caminho=comentário\r\n"
                   "[CONEXAO]\r\n"
                   "  Caminho =  /dados/base.fdb  \r\n"
                   "Usuario=\r\n"
                   "Senha=\"  com aspas  \"\r\n"
                   "Apelido='simples'\r\n"
                   "Meia=\"sem fim\r\n"
                   "linha sem igual\r\n"
                   "caminho=a segunda não conta\r\n"
                   "Igual=a=b\r\n"
                   "Cidade=S\xE3o Jo\xE3o\r\n"           // WIN1252
                   "Moeda=\x80 5\r\n"                    // WIN1252 euro sign
                   "Rua=Ação\r\n"                        // UTF-8
                   "[ Ação ]\r\n"
                   "Chave=acentuada\r\n"
                   "[conexao]\r\n"
                   "Outra=na seção repetida\r\n"
                   "[Vazia]\r\n"
                   "[Ultima]\r\n"
                   "Fim=sem quebra");
    const TIniFile ini(arquivo);
    struct Caso {
        const char* secao;
        const char* chave;
        std::string esperado;
    };
    // The default "<padrão>" occurs nowhere in the file, so it tells an absent key from an empty
    // one: "Usuario=" gives "". Quotes go only as a pair, which keeps the inner spaces of Senha
    // and the lone quote of Meia. Of the two Caminho lines the first counts.
    const std::vector<Caso> casos = {
        {"CONEXAO", "Caminho", "/dados/base.fdb"},
        {"conexao", "CAMINHO", "/dados/base.fdb"},
        {"CONEXAO", "Usuario", ""},
        {"CONEXAO", "Senha", "  com aspas  "},
        {"CONEXAO", "Apelido", "simples"},
        {"CONEXAO", "Meia", "\"sem fim"},
        {"CONEXAO", "Igual", "a=b"},
        {"CONEXAO", "Cidade", "São João"},
        {"CONEXAO", "Moeda", "€ 5"},
        {"CONEXAO", "Rua", "Ação"},
        {"AÇÃO", "chave", "acentuada"},
        {"Ultima", "Fim", "sem quebra"},
        {"CONEXAO", "Outra", "<padrão>"},  // the first section of a name counts
        {"CONEXAO", "; Caminho", "<padrão>"},
        {"CONEXAO", "linha sem igual", "<padrão>"},
        {"", "solta", "<padrão>"},
        {"Ausente", "Caminho", "<padrão>"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ini.ReadString(c.secao, c.chave, "<padrão>"), c.esperado) << c.secao << "/" << c.chave;

    // A section exists by its header alone, even with no keys, and names match without regard to
    // case beyond ASCII too.
    EXPECT_TRUE(ini.SectionExists("vazia"));
    EXPECT_TRUE(ini.SectionExists("ação"));
    EXPECT_FALSE(ini.SectionExists("Ausente"));
    EXPECT_TRUE(ini.ValueExists("Conexao", "usuario"));
    EXPECT_FALSE(ini.ValueExists("Conexao", "Outra"));
    // Fim stands two headers further down: a lookup must stop at the next header.
    EXPECT_FALSE(ini.ValueExists("Vazia", "Fim"));

    // A missing file reads as an empty one, without an exception.
    const TIniFile ausente(pasta / "nao-existe.ini");
    EXPECT_EQ(ausente.ReadString("A", "B", "padrão"), "padrão");
    EXPECT_FALSE(ausente.SectionExists("A"));
}

TEST_F(IniArquivoTest, ReadIntegerTakesDecimalAndHexadecimalWithin32Bits) {
    // Hexadecimal may fill all 32 bits and wraps to negative, so 0xFFFFFFFF is -1; decimal must
    // fit the signed range, so 2147483648 gives the default -99. The whole text must be a number:
    // "12a" is not read as 12.
    const std::vector<std::pair<std::string, int32_t>> casos = {
        {"42", 42},          {" -7 ", -7},           {"+8", 8},
        {"0x1F", 31},        {"$ff", 255},           {"-$10", -16},
        {"0xFFFFFFFF", -1},  {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", -99}, {"0x100000000", -99},   {"12a", -99},
        {"", -99},           {"0x", -99},            {"1 2", -99},
        {"$", -99},          {"--1", -99},           {"1.5", -99},
    };
    std::string conteudo = "[N]\n";
    for (size_t i = 0; i < casos.size(); ++i) conteudo += "v" + std::to_string(i) + "=" + casos[i].first + "\n";
    EscreveArquivo(arquivo, conteudo);
    const TIniFile ini(arquivo);
    for (size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(ini.ReadInteger("N", "v" + std::to_string(i), -99), casos[i].second) << "'" << casos[i].first << "'";
    EXPECT_EQ(ini.ReadInteger("N", "ausente", 7), 7);
}

TEST_F(IniArquivoTest, WritesChangeOneLineAndKeepEverythingElse) {
    // The last line has no line break, so adding Y after it must first end "X=1" with CRLF, the
    // style of the rest of the file.
    EscreveArquivo(arquivo,
                   "; configurado na instalação\r\n"
                   "[SISTEMA]\r\n"
                   "VERSAO=v.1\r\n"
                   "Cidade=S\xE3o Paulo\r\n"
                   "\r\n"
                   "texto solto\r\n"
                   "[OUTRA]\r\n"
                   "X=1");
    ::chmod(arquivo.c_str(), 0640);
    TIniFile ini(arquivo);
    ini.WriteString("sistema", "versao", "v.29.07ze0");  // in place, with the stored spelling
    // A new key goes after the section's last key, here Cidade, ahead of the blank line and the
    // loose text.
    ini.WriteString("SISTEMA", "DATAVERIFICACAOATIVO", "14/12/2026");
    ini.WriteInteger("Nova", "Dia", -3);
    // Nova already follows OUTRA by now, so Y has to be inserted before that header and not
    // appended to the file.
    ini.WriteString("OUTRA", "Y", "Ação");
    // The E3 byte of Cidade survives although the added "Ação" is UTF-8: untouched lines are
    // copied as bytes, never re-encoded.
    EXPECT_EQ(LeArquivo(arquivo),
              "; configurado na instalação\r\n"
              "[SISTEMA]\r\n"
              "VERSAO=v.29.07ze0\r\n"
              "Cidade=S\xE3o Paulo\r\n"
              "DATAVERIFICACAOATIVO=14/12/2026\r\n"
              "\r\n"
              "texto solto\r\n"
              "[OUTRA]\r\n"
              "X=1\r\n"
              "Y=Ação\r\n"
              "[Nova]\r\n"
              "Dia=-3\r\n");
    EXPECT_EQ(ini.ReadString("OUTRA", "Y", ""), "Ação");
    EXPECT_EQ(ini.ReadString("SISTEMA", "Cidade", ""), "São Paulo");
    EXPECT_EQ(ini.ReadInteger("Nova", "Dia", 0), -3);

    // Mode 0640 differs from the 0600 a new file gets, so this shows that the existing file's
    // permissions are kept.
    struct stat info {};
    ASSERT_EQ(::stat(arquivo.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    size_t arquivos = 0;
    for ([[maybe_unused]] const auto& entrada : std::filesystem::directory_iterator(pasta.Caminho())) ++arquivos;
    EXPECT_EQ(arquivos, 1u);  // no temporary file left behind
}

TEST_F(IniArquivoTest, NewFileIsPrivateWithLfEndsAndKeepsAByteOrderMark) {
    TIniFile nova(pasta / "nova.ini");
    nova.WriteString("A", "b", "1");
    nova.WriteString("A", "c", "2");
    EXPECT_EQ(LeArquivo(pasta / "nova.ini"), "[A]\nb=1\nc=2\n");
    struct stat info {};
    ASSERT_EQ(::stat((pasta / "nova.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    EscreveArquivo(arquivo, "\xEF\xBB\xBFk=solta\n[S]\nk=1\n");
    TIniFile ini(arquivo);
    ini.WriteString("S", "k", "2");
    EXPECT_EQ(LeArquivo(arquivo), "\xEF\xBB\xBFk=solta\n[S]\nk=2\n");
    // The file is replaced under the live object; the next write must start from these bytes, or
    // "k=solta" would come back. The mark right before the header must not hide the section.
    EscreveArquivo(arquivo, "\xEF\xBB\xBF[S]\nk=1\n");
    ini.WriteString("s", "K", "3");
    EXPECT_EQ(LeArquivo(arquivo), "\xEF\xBB\xBF[S]\nk=3\n");
    EXPECT_TRUE(ini.SectionExists("S"));
}

TEST_F(IniArquivoTest, TextThatWouldAddLinesIsRefusedAndNothingChanges) {
    EscreveArquivo(arquivo, "[S]\nk=1\n");
    TIniFile ini(arquivo);
    // Each row would read back as something else: "k=j" as key k with value "j=1", ";k" as a
    // comment, "[k" as a header, "S]" as section S. A lone E3 is not valid UTF-8.
    const std::vector<std::vector<std::string>> ruins = {
        {"S", "k", "1\n[S]\nk=2"}, {"S", "k", "a\rb"}, {"S\n", "k", "1"}, {"S", "k\nj", "1"},
        {"S", "k=j", "1"},         {"S]", "k", "1"},   {"", "k", "1"},    {"S", "", "1"},
        {"S", ";k", "1"},          {"S", "[k", "1"},   {"S", "k", "\xE3"},
    };
    for (const auto& r : ruins) EXPECT_THROW(ini.WriteString(r[0], r[1], r[2]), Exception) << r[0] << "/" << r[1];
    EXPECT_EQ(LeArquivo(arquivo), "[S]\nk=1\n");

    // Construction succeeds without the folder; only the write fails, and it does not create the
    // folder.
    TIniFile semPasta(pasta / "nao/existe.ini");
    EXPECT_THROW(semPasta.WriteString("S", "k", "1"), EInOutError);
}

// A FIFO at the file's path (with or without a writer) or a folder there is
// refused at once and left as it is: read blocking, the INI beside the
// executable would hold the service's start.
TEST_F(IniArquivoTest, FileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const auto recusa = teste::MensagemDaRecusa;
    for (const std::string caso : {"fifo", "fifo com escritor", "pasta"}) {
        SCOPED_TRACE(caso);
        // The previous round left a FIFO here, and mkfifo or create_directory needs the name free.
        std::filesystem::remove_all(arquivo);
        int escritor = -1;
        if (caso == "pasta") {
            std::filesystem::create_directory(arquivo);
        } else {
            ASSERT_EQ(::mkfifo(arquivo.c_str(), 0600), 0);
        }
        if (caso == "fifo com escritor") {
            // A non-blocking open for writing fails while a FIFO has no reader, so a reader is
            // opened first and closed afterwards. The writer stays open, so a blocking read would
            // never meet the end of the file.
            const int leitor = ::open(arquivo.c_str(), O_RDONLY | O_NONBLOCK);
            escritor = ::open(arquivo.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_EQ(::write(escritor, "[S]\nK=v\n", 8), 8);
            ::close(leitor);
        }
        const std::string motivo =
            "Não foi possível ler o arquivo INI \"" + arquivo + "\": não é um arquivo comum.";
        // Resets the descriptor to -1, so calling it again does not close a number that may since
        // belong to another file.
        const auto fechaEscritor = [&] {
            if (escritor >= 0) ::close(escritor);
            escritor = -1;
        };
        TIniFile ini(arquivo);
        EXPECT_EQ(teste::SemEsperarNoFifo(
                      arquivo, [&] { return recusa([&] { ini.ReadString("S", "K", "-"); }); }, fechaEscritor),
                  motivo);
        // The write expects the message about reading: it has to load the current content before
        // changing it, and is refused there.
        EXPECT_EQ(teste::SemEsperarNoFifo(
                      arquivo, [&] { return recusa([&] { ini.WriteString("S", "K", "w"); }); }, fechaEscritor),
                  motivo);
        fechaEscritor();
        struct stat estado {};
        ASSERT_EQ(::lstat(arquivo.c_str(), &estado), 0);
        EXPECT_EQ(caso == "pasta", S_ISDIR(estado.st_mode));
    }
}

// A link at the file's name is followed, also through a relative chain and
// to a file that does not exist yet; the link stays a link.
TEST_F(IniArquivoTest, WritesGoToTheFileALinkNames) {
    namespace fs = std::filesystem;
    fs::create_directories(pasta / "real");
    EscreveArquivo(pasta / "real/a.ini", "[S]\nK=antigo\n");
    // The target "a.ini" is relative to the link's own folder, real, not to the folder of the
    // first link in the chain.
    fs::create_symlink("a.ini", pasta / "real/meio.ini");
    fs::create_symlink("real/meio.ini", arquivo);
    TIniFile(arquivo).WriteString("S", "K", "novo");
    EXPECT_TRUE(fs::is_symlink(arquivo));
    EXPECT_EQ(LeArquivo(pasta / "real/a.ini"), "[S]\nK=novo\n");

    fs::remove(arquivo);
    // The link dangles: the write has to create the file at the target's path instead of putting
    // one in the link's place.
    fs::create_symlink(pasta / "real/ainda-nao.ini", arquivo);
    TIniFile(arquivo).WriteString("S", "K", "v");
    EXPECT_TRUE(fs::is_symlink(arquivo));
    EXPECT_EQ(LeArquivo(pasta / "real/ainda-nao.ini"), "[S]\nK=v\n");
    EXPECT_EQ(TIniFile(arquivo).ReadString("S", "K", "-"), "v");
}

// Every write reads the file, changes it and stores it again, so two overlapping writers could
// drop each other's keys.
TEST_F(IniArquivoTest, WritersOfOneProcessLoseNoValue) {
    TIniFile ini(arquivo);
    std::vector<std::thread> escritores;
    for (int t = 0; t < 8; ++t)
        escritores.emplace_back([&, t] {
            // Each thread has its own object, so the writes must be serialised across objects
            // naming the same path. The 8 x 25 values are all distinct: thread 3 writes v4=304,
            // and a lost one would read as -1.
            TIniFile proprio(arquivo);
            for (int i = 0; i < 25; ++i) proprio.WriteInteger("T" + std::to_string(t), "v" + std::to_string(i), t * 100 + i);
        });
    for (auto& e : escritores) e.join();
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(ini.ReadInteger("T" + std::to_string(t), "v" + std::to_string(i), -1), t * 100 + i);
}

}  // namespace
}  // namespace tv
