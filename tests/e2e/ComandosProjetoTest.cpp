// The project's run and test commands as an operator types them, with a
// stand-in for cmake that records what it is asked to build (the programs
// of this build are the ones run): the run command builds only what running
// needs and then starts the service, telling the terminal where its log is
// and how to follow it, from a folder it chooses; the test command still
// builds everything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ProcessoFilho.h"
#include "support/BancoTeste.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"

namespace tv::teste::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path Repositorio = TIDEVAULT_SOURCE_DIR;

// A folder with a "cmake" (and a "ctest") that only write their arguments,
// one call a line, into registro.txt.
class FerramentasDeBuildGravadas {
public:
    FerramentasDeBuildGravadas() {
        for (const char* nome : {"cmake", "ctest"}) {
            const std::string programa = vPasta / nome;
            std::ofstream(programa) << "#!/bin/sh\nprintf '" << nome << " %s\\n' \"$*\" >> '"
                                    << vPasta / "registro.txt" << "'\n";
            fs::permissions(programa, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        }
    }
    std::string Pasta() const { return vPasta.Caminho(); }
    std::vector<std::string> Chamadas() const {
        std::ifstream arquivo(vPasta / "registro.txt");
        std::vector<std::string> chamadas;
        for (std::string linha; std::getline(arquivo, linha);) chamadas.push_back(linha);
        return chamadas;
    }

private:
    PastaTemporaria vPasta;
};

std::vector<std::pair<std::string, std::string>> ComFerramentas(const FerramentasDeBuildGravadas& pFerramentas) {
    const char* path = std::getenv("PATH");
    return {{"PATH", pFerramentas.Pasta() + ":" + (path ? path : "/usr/bin:/bin")}};
}

// The scripts build into build/ of the repository: only there are the
// programs they run the ones of this build.
bool BuildDoRepositorio() {
    std::error_code erro;
    return fs::equivalent(Repositorio / "build/tidevault-configura", TIDEVAULT_FERRAMENTA_CONFIGURA, erro);
}

// The targets of each build call ("" for a build of everything).
std::vector<std::string> AlvosDosBuilds(const std::vector<std::string>& pChamadas) {
    std::vector<std::string> builds;
    for (const auto& chamada : pChamadas) {
        if (chamada.rfind("cmake --build ", 0) != 0) continue;
        std::istringstream palavras(chamada);
        std::vector<std::string> alvos;
        for (std::string palavra, anterior; palavras >> palavra; anterior = palavra)
            if (anterior == "--target") alvos.push_back(palavra);
        std::sort(alvos.begin(), alvos.end());
        std::string texto;
        for (const auto& alvo : alvos) texto += (texto.empty() ? "" : " ") + alvo;
        builds.push_back(texto);
    }
    return builds;
}

TEST(ComandosProjetoTest, TheRunCommandBuildsWhatRunningNeedsStartsTheServiceAndSaysHowToFollowItsLog) {
    if (!BuildDoRepositorio()) GTEST_SKIP() << "this build is not the repository's build/, which the script runs";
    FerramentasDeBuildGravadas ferramentas;
    PastaTemporaria pasta(true, PastaDosBancosTeste());
    const fs::path execucao = fs::path(pasta.Caminho()).parent_path();  // without the trailing "/"
    auto ambiente = ComFerramentas(ferramentas);
    ambiente.emplace_back("TIDEVAULT_PASTA_EXECUCAO", execucao.string());
    ambiente.emplace_back("TIDEVAULT_REGISTRY_FILE", pasta / "registry.json");
    std::string erro;
    auto script = TProcessoFilho::Inicia({{(Repositorio / "scripts/run-service.sh").string()}, ambiente},
                                         TProcessoFilho::TSaida::Capturada, &erro);
    ASSERT_TRUE(script) << erro;

    // What the terminal shows, up to the line that says how to follow the log.
    std::string saida;
    const std::regex seguir(R"(tail -f (\S+/log/LogServicoVandoroTidevault\d{8}\.txt)\n)");
    std::smatch achado;
    const auto limite = std::chrono::steady_clock::now() + 180s;
    char bloco[4096];
    while (!std::regex_search(saida, achado, seguir) && std::chrono::steady_clock::now() < limite) {
        const long lidos = script->LeSaida(bloco, sizeof bloco, 500ms);
        if (lidos < 0) break;
        saida.append(bloco, static_cast<size_t>(std::max(lidos, 0L)));
    }
    ASSERT_FALSE(achado.empty()) << saida;
    const std::string log = achado[1].str();
    EXPECT_EQ(fs::path(log).parent_path(), execucao / "log") << saida;
    EXPECT_TRUE(fs::is_regular_file(log)) << log;

    // One build, of the program, its tools and the cloud stand-in only; the
    // service started after it.
    EXPECT_EQ(AlvosDosBuilds(ferramentas.Chamadas()),
              (std::vector<std::string>{
                  "ServicoVandoroTidevault servidor_nuvem_falso_main tidevault-configura tidevault-setup"}));
    EXPECT_NE(saida.find("run-service: starting " + (execucao / "ServicoVandoroTidevault").string() + "\n"),
              std::string::npos)
        << saida;

    // Stopped as Ctrl-C or SIGTERM stops it: the service ends, then the script.
    ::kill(script->Pid(), SIGTERM);
    const auto fim = std::chrono::steady_clock::now() + 90s;
    while (!script->Terminou() && std::chrono::steady_clock::now() < fim) {
        const long lidos = script->LeSaida(bloco, sizeof bloco, 200ms);
        if (lidos > 0) saida.append(bloco, static_cast<size_t>(lidos));
    }
    ASSERT_TRUE(script->Terminou()) << saida;
    EXPECT_TRUE(script->Recolhe().Sucesso()) << saida;
}

// The run command's folder is run/ in the repository only when the server's
// user can reach it and nobody but root and the user running it can rename
// the repository or a folder above it (the service refuses a work folder
// others could move away); else the folder of its own under /var/lib.
TEST(ComandosProjetoTest, TheRunFolderIsInTheRepositoryOnlyWhereNobodyElseCanRenameIt) {
    ASSERT_EQ(::geteuid(), 0u) << "the test makes a folder of another user";
    PastaTemporaria base(false, "/tmp");
    ::chmod(base.Caminho().c_str(), 0755);
    const std::string propria = base / "propria", alheia = base / "alheia";
    for (const std::string& pasta : {propria, alheia}) {
        fs::create_directories(pasta + "/repositorio");
        ::chmod(pasta.c_str(), 0755);
    }
    ASSERT_EQ(::chown(alheia.c_str(), 65534, 65534), 0);
    const std::vector<std::pair<std::string, std::string>> casos = {
        {propria + "/repositorio", propria + "/repositorio/run"},
        {alheia + "/repositorio", "/var/lib/vandoro-tidevault-run"},
    };
    for (const auto& [repositorio, esperada] : casos) {
        SCOPED_TRACE(repositorio);
        const ResultadoPrograma resultado =
            ExecutaPrograma({"bash", "-c", "cd \"$1\" && . \"$2\" && printf %s \"$PASTA_EXECUCAO\"", "bash",
                             repositorio, (Repositorio / "scripts/run-folder.sh").string()},
                            {{"TIDEVAULT_PASTA_EXECUCAO", ""}});
        ASSERT_EQ(resultado.Codigo, 0) << resultado.Saida;
        EXPECT_EQ(resultado.Saida, esperada);
    }
}

TEST(ComandosProjetoTest, TheTestCommandStillBuildsEverything) {
    FerramentasDeBuildGravadas ferramentas;
    // With a ctest argument the command runs ctest once and nothing else.
    std::string erro;
    auto script = TProcessoFilho::Inicia(
        {{(Repositorio / "scripts/test.sh").string(), "-R", "NenhumTeste"}, ComFerramentas(ferramentas)},
        TProcessoFilho::TSaida::Capturada, &erro);
    ASSERT_TRUE(script) << erro;
    std::string saida;
    char bloco[4096];
    for (long lidos; (lidos = script->LeSaida(bloco, sizeof bloco, 1000ms)) >= 0;)
        saida.append(bloco, static_cast<size_t>(lidos));
    ASSERT_TRUE(script->Recolhe().Sucesso()) << saida;
    EXPECT_EQ(AlvosDosBuilds(ferramentas.Chamadas()), std::vector<std::string>{""});
    const auto chamadas = ferramentas.Chamadas();
    EXPECT_TRUE(std::any_of(chamadas.begin(), chamadas.end(), [](const std::string& c) {
        return c.rfind("cmake -S . -B build", 0) == 0 && c.find("-DTIDEVAULT_BENCHMARKS=ON") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(chamadas.begin(), chamadas.end(), [](const std::string& c) {
        return c.rfind("ctest ", 0) == 0 && c.find("-R NenhumTeste") != std::string::npos;
    }));
}

}  // namespace
}  // namespace tv::teste::e2e
