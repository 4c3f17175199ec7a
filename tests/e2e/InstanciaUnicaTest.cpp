// One instance per installation, as the real program holds it: a program
// replaced under the running service, a process of another user, and a link
// planted where the lock belongs.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/InstalacaoServico.h"
#include "platform/DateTime.h"
#include "platform/DescritorArquivo.h"
#include "platform/Relogio.h"
#include "support/Contem.h"
#include "support/OutroUsuario.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/SistemaArquivosCheio.h"

extern char** environ;

namespace tv::teste::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Iniciado = "O serviço Vandoro Tide Vault foi inicializado.";
// As the log file shows it: a CR inside a text is written as \r.
const std::string Sessao = "Somente uma sessão do sistema é permitida.\\rO sistema será finalizado.";

// Starts the installation's program once more and waits for its end: its
// exit code, or none when it was still running after a minute (it is
// killed then: a second instance that runs is the fault).
std::optional<int> OutroInicio(const InstalacaoServico& pInstalacao) {
    std::vector<std::string> ambiente;
    const auto extras = Com(AmbienteRapido(), pInstalacao.AmbientePrograma());
    for (char** v = environ; v && *v; ++v) {
        const std::string item = *v;
        const std::string nome = item.substr(0, item.find('='));
        if (std::none_of(extras.begin(), extras.end(), [&](const auto& e) { return e.first == nome; }))
            ambiente.push_back(item);
    }
    for (const auto& [nome, valor] : extras) ambiente.push_back(nome + "=" + valor);
    std::vector<char*> envp;
    for (auto& item : ambiente) envp.push_back(item.data());
    envp.push_back(nullptr);
    std::string programa = pInstalacao.Programa();
    char* argv[] = {programa.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, programa.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    const bool terminou = AguardaFimDoProcesso(pid, 60s);
    if (!terminou) ::kill(pid, SIGKILL);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    if (!terminou) return std::nullopt;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -WTERMSIG(estado);
}

// Inodes of the files that process pPid holds a flock on, from /proc/locks.
std::set<ino_t> TravasDoProcesso(pid_t pPid) {
    std::set<ino_t> travas;
    std::ifstream locks("/proc/locks");
    for (std::string linha; std::getline(locks, linha);) {
        std::istringstream campos(linha);
        std::string numero, tipo, modo, acesso, pid, arquivo;
        campos >> numero >> tipo;
        if (tipo == "->") campos >> tipo;  // a waiter
        campos >> modo >> acesso >> pid >> arquivo;
        if (tipo != "FLOCK" || pid != std::to_string(pPid)) continue;
        unsigned maior = 0, menor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(arquivo.c_str(), "%x:%x:%llu", &maior, &menor, &inode) == 3)
            travas.insert(static_cast<ino_t>(inode));
    }
    return travas;
}

// The paths of the files pPid holds a flock on for good: a lock that a
// write of the log takes for a moment does not stay through five looks
// 100 ms apart.
std::vector<std::string> ArquivosTravados(pid_t pPid) {
    auto duradouras = TravasDoProcesso(pPid);
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(100ms);
        const auto agora = TravasDoProcesso(pPid);
        std::erase_if(duradouras, [&](const auto& t) { return !agora.count(t); });
    }
    std::vector<std::string> caminhos;
    std::error_code erro;
    for (const auto& entrada : fs::directory_iterator("/proc/" + std::to_string(pPid) + "/fd", erro)) {
        struct stat info {};
        if (::stat(entrada.path().c_str(), &info) != 0 || !duradouras.count(info.st_ino)) continue;
        const std::string caminho = fs::read_symlink(entrada.path(), erro).string();
        if (std::find(caminhos.begin(), caminhos.end(), caminho) == caminhos.end()) caminhos.push_back(caminho);
    }
    return caminhos;
}

TEST(InstanciaUnicaTest, AProgramReplacedUnderTheRunningServiceStillLetsNoSecondOneRun) {
    InstalacaoServico instalacao;
    instalacao.Inicia(AmbienteRapido());
    ASSERT_TRUE(instalacao.AguardaNoLog(Iniciado, 30s)) << instalacao.Log();

    // As install and an update do it: a new file renamed over the name.
    const std::string novo = instalacao.Pasta() + ".ServicoVandoroTidevault.novo";
    fs::copy_file(instalacao.Programa(), novo);
    fs::rename(novo, instalacao.Programa());

    EXPECT_EQ(OutroInicio(instalacao), 1);
    EXPECT_TRUE(Contem(instalacao.Log(), Sessao)) << instalacao.Log();
    EXPECT_TRUE(instalacao.Rodando());
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0);
}

TEST(InstanciaUnicaTest, AnotherUserCanNeitherOpenTheLockNorKeepTheInstallationFromItsOneInstance) {
    ASSERT_EQ(::geteuid(), 0u) << "the test drops to another user";
    InstalacaoServico instalacao;
    // Before the start, another local user locks every file of the
    // installation it can open, the program included, and keeps them.
    std::vector<std::string> arquivos;
    for (const auto& entrada : fs::recursive_directory_iterator(instalacao.Pasta()))
        if (entrada.is_regular_file()) arquivos.push_back(entrada.path().string());
    std::vector<const char*> nomes;
    for (const auto& arquivo : arquivos) nomes.push_back(arquivo.c_str());
    int pronto[2];
    ASSERT_EQ(::pipe2(pronto, O_CLOEXEC), 0);
    const pid_t outro = ::fork();
    ASSERT_GE(outro, 0);
    if (outro == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(GidOutroUsuario) != 0 || ::setuid(UidOutroUsuario) != 0)
            ::_exit(1);
        int travados = 0;
        for (const char* nome : nomes) {
            const int descritor = ::open(nome, O_RDONLY | O_NONBLOCK);
            if (descritor >= 0 && ::flock(descritor, LOCK_EX | LOCK_NB) == 0) ++travados;
        }
        const char sinal = static_cast<char>(travados);
        if (::write(pronto[1], &sinal, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(pronto[1]);
    char travados = 0;
    ASSERT_EQ(::read(pronto[0], &travados, 1), 1);
    ::close(pronto[0]);
    EXPECT_GT(travados, 0) << "the other user locked nothing: the test shows nothing";

    instalacao.Inicia(AmbienteRapido());
    EXPECT_TRUE(instalacao.AguardaNoLog(Iniciado, 30s)) << instalacao.Log();

    // The file the service holds its one-instance lock on is closed to
    // another user.
    const auto travadosPeloServico = ArquivosTravados(instalacao.Pid());
    EXPECT_FALSE(travadosPeloServico.empty()) << "the running service holds no lock";
    for (const auto& caminho : travadosPeloServico) {
        const char* nome = caminho.c_str();
        EXPECT_EQ(ExecutaComoOutroUsuario([nome] { return ::open(nome, O_RDONLY) < 0 && errno == EACCES ? 0 : 1; }), 0)
            << caminho << " opens for another user, who could then hold the lock";
    }

    // And the installation still runs exactly one instance.
    EXPECT_EQ(OutroInicio(instalacao), 1);
    EXPECT_TRUE(instalacao.Rodando());
    ::kill(outro, SIGKILL);
    ::waitpid(outro, nullptr, 0);
    instalacao.Sinaliza(SIGTERM);
    EXPECT_EQ(instalacao.AguardaFim(30s), 0);
}

TEST(InstanciaUnicaTest, ALinkPlantedAtTheLocksNameEndsTheStartAndIsLeftAsItWas) {
    InstalacaoServico instalacao;
    const std::string alvo = instalacao.Pasta() + "arquivo-de-outro";
    EscreveArquivo(alvo, "conteúdo");
    fs::permissions(alvo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const std::string trava = instalacao.Pasta() + "log/ServicoVandoroTidevault.lock";
    fs::create_symlink(alvo, trava);

    instalacao.Inicia(AmbienteRapido());
    EXPECT_EQ(instalacao.AguardaFim(30s), 78) << instalacao.Log();
    EXPECT_TRUE(Contem(instalacao.Log(), "ERRO   : [*] Não foi possível usar o arquivo de trava \"" + trava +
                                             "\": há um link simbólico no seu lugar.\\rA aplicação será finalizada."))
        << instalacao.Log();
    EXPECT_FALSE(Contem(instalacao.Log(), Iniciado));
    EXPECT_TRUE(fs::is_symlink(trava));
    EXPECT_EQ(LeArquivo(alvo), "conteúdo");
    EXPECT_EQ(fs::status(alvo).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// The first start on a disk with no room for a new file in log/ (the day's
// log file is there, the lock file is not): the start ends as a fault that
// may pass, so the unit starts it again once there is room.
TEST(InstanciaUnicaTest, AFullLogFolderAtTheStartEndsItAsAFaultThatMayPass) {
    ASSERT_EQ(::geteuid(), 0u) << "the test mounts a file system of its own";
    InstalacaoServico instalacao;
    const std::string log = instalacao.Pasta() + "log";
    const TDateTime hoje = Now();
    SistemaArquivosCheio cheio(log, {"LogServicoVandoroTidevault" + FormatDateTime("yyyymmdd", hoje) + ".txt",
                                     "LogServicoVandoroTidevault" + FormatDateTime("yyyymmdd", hoje + 1) + ".txt"});

    instalacao.Inicia(AmbienteRapido());
    EXPECT_EQ(instalacao.AguardaFim(30s), 1) << instalacao.Log();
    const std::string trava = log + "/ServicoVandoroTidevault.lock";
    EXPECT_TRUE(Contem(instalacao.Log(), "ERRO   : [*] Não foi possível usar o arquivo de trava \"" + trava +
                                             "\": " + DescricaoErro(ENOSPC) + "\\rA aplicação será finalizada."))
        << instalacao.Log();
    EXPECT_FALSE(Contem(instalacao.Log(), Iniciado));
    EXPECT_FALSE(fs::exists(trava));
}

}  // namespace
}  // namespace tv::teste::e2e
