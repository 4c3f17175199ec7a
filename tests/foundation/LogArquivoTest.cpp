#include "foundation/LogArquivo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/GlobalVAR.h"
#include "platform/Excecao.h"
#include "support/CapturaLog.h"
#include "support/PastaTemporaria.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using teste::GuardaRelogio;
using teste::LeArquivo;
using teste::PastaTemporaria;

class TConexaoDeTeste : public TObject {};
class TClasseDeTesteComUmNomeBemMaiorQueOCampo : public TObject {};

std::vector<std::string> Linhas(const std::string& pConteudo) {
    std::vector<std::string> linhas;
    size_t inicio = 0;
    while (inicio < pConteudo.size()) {
        const size_t fim = pConteudo.find("\r\n", inicio);
        if (fim == std::string::npos) {
            linhas.push_back(pConteudo.substr(inicio));
            break;
        }
        linhas.push_back(pConteudo.substr(inicio, fim - inicio));
        inicio = fim + 2;
    }
    return linhas;
}

class LogArquivoTest : public ::testing::Test {
protected:
    void SetUp() override { DefineGlobaisDoPrograma(); }
    std::string PastaLog() const { return pasta / "log/"; }
    PastaTemporaria pasta;
};

TEST_F(LogArquivoTest, LineHasTheFixedLayoutForEveryLevelAndOrigin) {
    GuardaRelogio relogio(EncodeDateTime(2026, 12, 14, 17, 31, 23, 0));
    const TConexaoDeTeste conexao;
    const TClasseDeTesteComUmNomeBemMaiorQueOCampo longa;
    {
        TLogArquivo log("Teste", PastaLog());
        log.Debug(&conexao, "depuração");
        log.AguardaEscritas();
        log.Info(nullptr, "informação");
        log.AguardaEscritas();
        log.Erro(longa, "linha 1\nlinha 2");
        log.AguardaEscritas();
        log.ErroExcecao(OrigemLog::Classe("TFuncoesBD"), EConvertError("valor ruim"));
        log.AguardaEscritas();
        log.AlertaExcecao(nullptr, std::runtime_error("padrão"));
        log.AguardaEscritas();
    }
    const auto linhas = Linhas(LeArquivo(PastaLog() + "LogTeste20261214.txt"));
    const std::string pre = "2026-12-14 17:31:23 v.29.07ze0 ";
    const std::regex id("^[0-9A-F]{8}$");
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"DEBUG  : [TConexaoDeTeste                 ] ", "depuração"},
        {"INFO   : [*] ", "informação"},
        {"ERRO   : [TClasseDeTesteComUmNomeBemMaiorQueOCampo] ", "linha 1\\nlinha 2"},
        {"ERRO   : [TFuncoesBD                      ] ", "Exceção EConvertError: valor ruim"},
        {"ALERTA : [*] ", "Exceção runtime_error: padrão"},
        {"INFO   : [TLogArquivo                     ] ", "**** Log finalizado ****"},
    };
    ASSERT_EQ(linhas.size(), esperado.size());
    for (size_t i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(linhas[i]);
        ASSERT_EQ(linhas[i].substr(0, pre.size()), pre);
        EXPECT_TRUE(std::regex_match(linhas[i].substr(pre.size(), 8), id));
        EXPECT_EQ(linhas[i].substr(pre.size() + 8), " " + esperado[i].first + esperado[i].second);
    }
}

// Every entry is one line of the file, whatever its text holds: a CR or LF
// inside it is written as the two characters "\r" / "\n", so a viewer that
// breaks lines at either (tail -f, less) never shows the rest of a text over
// the date and level of its line. A backslash stays as it is, but one that
// would read as the start of such a pair is doubled: the line reads back as
// the text exactly.
TEST_F(LogArquivoTest, ALineBreakInsideATextIsWrittenAsAVisibleEscape) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Não foi possível criar o BackupBO.\rMotivo: sem conexão",
         "Não foi possível criar o BackupBO.\\rMotivo: sem conexão"},
        {"Dynamic SQL Error\nSQL error code = -204\nTable unknown",
         "Dynamic SQL Error\\nSQL error code = -204\\nTable unknown"},
        {"linha 1\r\nlinha 2", "linha 1\\r\\nlinha 2"},
        {"fim de linha\r\n", "fim de linha\\r\\n"},
        {"\r", "\\r"},
        {"\n\n", "\\n\\n"},
        {"SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault"},
        {"sem quebra", "sem quebra"},
        // Backslashes that would read as a pair: a text that escaped its own
        // controls, a path, a backslash before a line break, at the end.
        {"ana@x.test>\\r\\nRCPT TO", "ana@x.test>\\\\r\\\\nRCPT TO"},
        {"C:\\rede\\nuvem\\\\servidor", "C:\\\\rede\\\\nuvem\\\\\\servidor"},
        {"fim\\\r\\", "fim\\\\\\r\\"},
    };
    GuardaRelogio relogio(EncodeDateTime(2026, 5, 4, 10, 0, 0, 0));
    {
        TLogArquivo log("Quebras", PastaLog());
        for (const auto& [texto, escrito] : casos) {
            log.Alerta(nullptr, texto);
            log.AguardaEscritas();  // one after the other, in this order
        }
        log.SetLogAtivo(false);
    }
    const std::string conteudo = LeArquivo(PastaLog() + "LogQuebras20260504.txt");
    // As a viewer sees the file: a line ends at any CR or LF.
    std::vector<std::string> vistas;
    std::string atual;
    for (const char c : conteudo) {
        if (c == '\r' || c == '\n') {
            if (!atual.empty()) vistas.push_back(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    ASSERT_TRUE(atual.empty()) << "the file ends with a line end";
    ASSERT_EQ(vistas.size(), casos.size()) << conteudo;
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(vistas[i]);
        const std::string fim = " ALERTA : [*] " + casos[i].second;
        ASSERT_GE(vistas[i].size(), fim.size());
        EXPECT_EQ(vistas[i].substr(vistas[i].size() - fim.size()), fim);
    }
    for (const auto& [texto, escrito] : casos) EXPECT_EQ(teste::TextoLogado(escrito), texto) << escrito;
    EXPECT_EQ(TextoEmUmaLinha("a\rb\nc\r\nd"), "a\\rb\\nc\\r\\nd");
}

TEST_F(LogArquivoTest, EightThreadsWriteWholeLinesInTimeOrder) {
    constexpr int Threads = 8, PorThread = 40;
    const std::string nome = "Concorrente";
    {
        TLogArquivo log(nome, PastaLog());
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < PorThread; ++i)
                    log.Info(nullptr, "thread " + std::to_string(t) + " entrada " + std::to_string(i) +
                                          " " + std::string(200, 'x'));
            });
        for (auto& th : threads) th.join();
        log.SetLogAtivo(false);  // no final line: only the entries are counted
    }
    std::string conteudo;
    for (const auto& arquivo : std::filesystem::directory_iterator(PastaLog()))
        conteudo += LeArquivo(arquivo.path());
    const auto linhas = Linhas(conteudo);
    ASSERT_EQ(linhas.size(), static_cast<size_t>(Threads * PorThread));
    const std::regex formato(
        R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) v\.29\.07ze0 [0-9A-F]{8} INFO   : \[\*\] thread \d entrada \d+ x{200}$)");
    std::string anterior;
    for (const auto& linha : linhas) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(linha, m, formato)) << linha;
        EXPECT_LE(anterior, m[1].str());
        anterior = m[1].str();
    }
}

// A clock slow to read: a writer holds the file for as long as a reading
// takes (the line's time is read while the file is held).
class RelogioLento final : public Relogio {
public:
    explicit RelogioLento(TDateTime pAgora) : vAgora(pAgora) {}
    TDateTime Agora() const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return vAgora;
    }
    void Dorme(std::chrono::milliseconds) const override {}

private:
    TDateTime vAgora;
};

// Writers of one log that find the file held by another writer of the same
// process wait for their turn: however long each holds it, no entry is lost
// (only a writer of another process can make one give up).
TEST_F(LogArquivoTest, WritersOfOneProcessWaitForTheirTurnAndLoseNoEntry) {
    constexpr int Entradas = 24;  // held 20 ms each: far beyond 16 attempts of at most 16 ms
    DefineRelogio(std::make_shared<RelogioLento>(EncodeDateTime(2026, 12, 14, 10, 0, 0, 0)));
    {
        TLogArquivo log("Vez", PastaLog());
        for (int i = 0; i < Entradas; ++i) log.Info(nullptr, "entrada " + std::to_string(i));
        log.AguardaEscritas();
        log.SetLogAtivo(false);
    }
    DefineRelogio(nullptr);
    EXPECT_EQ(Linhas(LeArquivo(PastaLog() + "LogVez20261214.txt")).size(), static_cast<size_t>(Entradas));
}

TEST_F(LogArquivoTest, FirstEntryAfterMidnightGoesToTheNewDaysFile) {
    GuardaRelogio relogio(EncodeDateTime(2026, 12, 14, 23, 59, 59, 0));
    TLogArquivo log("Dia", PastaLog());
    log.Info(nullptr, "antes");
    log.AguardaEscritas();
    const std::string ontem = LeArquivo(PastaLog() + "LogDia20261214.txt");
    relogio->AvancaSegundos(2);
    EXPECT_EQ(log.NomeLog(), PastaLog() + "LogDia20261215.txt");
    log.Info(nullptr, "depois");
    log.AguardaEscritas();
    EXPECT_EQ(LeArquivo(PastaLog() + "LogDia20261214.txt"), ontem);
    EXPECT_NE(LeArquivo(PastaLog() + "LogDia20261215.txt").find("2026-12-15 00:00:01"), std::string::npos);
}

// A clock that moves one second each time it is read, so midnight falls
// between any two readings a writer makes.
class RelogioQueAnda final : public Relogio {
public:
    explicit RelogioQueAnda(TDateTime pInicio) : vMs(DateTimeToMilliseconds(pInicio)) {}
    TDateTime Agora() const override { return MillisecondsToDateTime(vMs.fetch_add(1000)); }
    void Dorme(std::chrono::milliseconds) const override {}

private:
    mutable std::atomic<int64_t> vMs;
};

// Each line goes to the file of the day its time stamp shows, also when
// midnight falls between naming the file and stamping the line.
TEST_F(LogArquivoTest, EveryLineLandsInTheFileOfTheDayItsTimeShows) {
    for (int segundosAntes = 1; segundosAntes <= 6; ++segundosAntes) {
        SCOPED_TRACE(segundosAntes);
        PastaTemporaria pastaCaso;
        const std::string pastaLog = pastaCaso / "log/";
        DefineRelogio(std::make_shared<RelogioQueAnda>(EncodeDateTime(2026, 12, 14, 23, 59, 60 - segundosAntes, 0)));
        {
            TLogArquivo log("Virada", pastaLog);
            log.Info(nullptr, "primeira");
            log.AguardaEscritas();
            log.Info(nullptr, "segunda");
            log.AguardaEscritas();
            log.SetLogAtivo(false);
        }
        DefineRelogio(nullptr);
        int linhas = 0;
        for (const auto& e : std::filesystem::directory_iterator(pastaLog)) {
            const std::string nome = e.path().filename().string();  // LogVirada<yyyymmdd>.txt
            const std::string dia = nome.substr(9, 4) + "-" + nome.substr(13, 2) + "-" + nome.substr(15, 2);
            for (const std::string& linha : Linhas(LeArquivo(e.path()))) {
                ++linhas;
                EXPECT_EQ(linha.substr(0, 10), dia) << nome << ": " << linha;
            }
        }
        EXPECT_EQ(linhas, 2);
    }
}

// An operator who removes the log folder while the service runs does not
// silence it until the next start: the folder is made again.
TEST_F(LogArquivoTest, FolderRemovedWhileRunningIsMadeAgain) {
    TLogArquivo log("Removida", PastaLog());
    log.Info(nullptr, "antes");
    log.AguardaEscritas();
    std::filesystem::remove_all(PastaLog());
    log.Info(nullptr, "depois");
    log.AguardaEscritas();
    ASSERT_TRUE(std::filesystem::exists(log.NomeLog()));
    const std::string conteudo = LeArquivo(log.NomeLog());
    EXPECT_EQ(conteudo.find("antes"), std::string::npos);
    EXPECT_NE(conteudo.find("depois"), std::string::npos);
}

TEST_F(LogArquivoTest, InactiveLogWritesNothingAndLeavesNothingPending) {
    TLogArquivo log("Inativo", PastaLog());
    log.SetLogAtivo(false);
    log.Erro(nullptr, "não deve aparecer");
    log.AguardaEscritas();
    log.Destroy();
    EXPECT_FALSE(std::filesystem::exists(log.NomeLog()));
}

TEST_F(LogArquivoTest, HeldFileDropsEntriesAndLaterOnesAreWritten) {
    TLogArquivo log("Preso", PastaLog());
    const std::string nome = log.NomeLog();
    const int outro = ::open(nome.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(::flock(outro, LOCK_EX), 0);
    log.Info(nullptr, "perdida");
    log.AguardaEscritas();  // 16 attempts, at most 16 pauses of 16 ms
    EXPECT_EQ(LeArquivo(nome), "");
    ::close(outro);
    log.Info(nullptr, "escrita");
    log.AguardaEscritas();
    const std::string conteudo = LeArquivo(nome);
    EXPECT_EQ(conteudo.find("perdida"), std::string::npos);
    EXPECT_NE(conteudo.find("escrita"), std::string::npos);
}

TEST_F(LogArquivoTest, PlantedSymbolicLinkIsNotFollowed) {
    TLogArquivo log("Link", PastaLog());
    const std::string alvo = pasta / "alvo.txt";
    teste::EscreveArquivo(alvo, "intacto");
    std::filesystem::create_symlink(alvo, log.NomeLog());
    log.Info(nullptr, "não segue");
    log.AguardaEscritas();
    EXPECT_EQ(LeArquivo(alvo), "intacto");
}

TEST_F(LogArquivoTest, PlantedFifoIsRefusedWithoutHoldingAnyWriter) {
    // Without a reader, opening a FIFO for writing would wait for one; with
    // a reader, the entries would go to whoever reads it.
    for (const bool comLeitor : {false, true}) {
        SCOPED_TRACE(comLeitor ? "com leitor" : "sem leitor");
        teste::GuardaRelogio relogio(EncodeDate(comLeitor ? 2026 : 2025, 12, 14));
        TLogArquivo log("Fifo", PastaLog());
        ASSERT_EQ(::mkfifo(log.NomeLog().c_str(), 0600), 0);
        const int leitor = comLeitor ? ::open(log.NomeLog().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        log.Info(nullptr, "não entra no fifo");
        log.Erro(nullptr, "nem esta");
        auto espera = std::async(std::launch::async, [&log] { log.AguardaEscritas(); });
        if (espera.wait_for(10s) != std::future_status::ready) {
            // Frees the writers held on the open before failing.
            const int libera = ::open(log.NomeLog().c_str(), O_RDONLY | O_NONBLOCK);
            espera.wait();
            ::close(libera);
            ADD_FAILURE() << "a espera pelas escritas não terminou";
        }
        if (comLeitor) {
            // Nothing came through: no data, and no writer holds it open.
            char lido[64];
            EXPECT_EQ(::read(leitor, lido, sizeof lido), 0);
            ::close(leitor);
        }
        log.SetLogAtivo(false);
    }
}

TEST_F(LogArquivoTest, EntryAfterALineCutShortByAFullDiskStartsOnALineOfItsOwn) {
    GuardaRelogio relogio(EncodeDateTime(2026, 12, 14, 17, 31, 23, 0));
    TLogArquivo log("Cheio", PastaLog());
    log.Info(nullptr, "primeira");
    log.AguardaEscritas();
    const std::string nome = log.NomeLog();
    const off_t tamanho = static_cast<off_t>(std::filesystem::file_size(nome));

    // A process whose files may grow only 20 bytes more: its entry is cut by
    // a real short write, as on a full disk.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{static_cast<rlim_t>(tamanho + 20), static_cast<rlim_t>(tamanho + 20)};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        TLogArquivo cortado("Cheio", PastaLog());
        cortado.Info(nullptr, "esta entrada não cabe no disco");
        cortado.AguardaEscritas();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    ASSERT_EQ(std::filesystem::file_size(nome), static_cast<uintmax_t>(tamanho + 20));

    log.Info(nullptr, "seguinte");
    log.AguardaEscritas();
    const auto linhas = Linhas(LeArquivo(nome));
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[1], linhas[0].substr(0, 20));
    EXPECT_TRUE(std::regex_match(
        linhas[2], std::regex(R"(^2026-12-14 17:31:23 v\.29\.07ze0 [0-9A-F]{8} INFO   : \[\*\] seguinte$)")))
        << linhas[2];
}

TEST_F(LogArquivoTest, EntryKeepsTheClassNameOfAnObjectReleasedBeforeItIsWritten) {
    TLogArquivo log("Liberado", PastaLog());
    auto objeto = std::make_unique<TConexaoDeTeste>();
    log.Info(objeto.get(), "depois de liberar");
    objeto.reset();
    log.AguardaEscritas();
    EXPECT_NE(LeArquivo(log.NomeLog()).find("[TConexaoDeTeste "), std::string::npos);
}

TEST_F(LogArquivoTest, EmptyPrefixIsTheExecutableNameAndFolderIsBesideIt) {
    TLogArquivo log("", PastaLog());
    const auto nome = std::filesystem::path(log.NomeLog()).filename().string();
    EXPECT_EQ(nome.substr(0, std::string("Logtest_foundation").size()), "Logtest_foundation");
}

}  // namespace
}  // namespace tv
