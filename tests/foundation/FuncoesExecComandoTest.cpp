// The process runner on real children: output capture, exit codes, the
// arguments and environment a child gets, refused output paths, what a child
// leaves running, the time limit and the cancel.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "foundation/ApoioExecComando.h"
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"
#include "support/MensagemDaRecusa.h"
#include "support/PadraoSaida.h"
#include "support/PastaTemporaria.h"
#include "support/PlantaLinks.h"
#include "support/ProgramasDeTeste.h"
#include "support/RelogioFalso.h"

namespace tv {
namespace {
using teste::LeArquivo;

// What one captured run gave.
struct TCaptura {
    bool Resultado = false;
    std::vector<std::string> Blocos;
    std::string Texto() const {
        std::string texto;
        for (const auto& bloco : Blocos) texto += bloco;
        return texto;
    }
};

TCaptura Executa(const TComando& pComando, const std::string& pArquivo = {}) {
    TCaptura captura;
    captura.Resultado = TFuncoes::get()->ExecComandoECapturaSaida(
        pComando, [&](const std::string& pTexto) { captura.Blocos.push_back(pTexto); }, pArquivo);
    return captura;
}

using FuncoesExecComandoTest = ExecComandoTest;

TEST_F(FuncoesExecComandoTest, EveryByteOfStdoutAndStderrReachesCallbackAndFileInChunksOfAtMost4096) {
    // 4096 and its multiples end exactly on a chunk boundary; the child
    // alternates stdout and stderr in 10000-byte writes.
    for (const long tamanho : {0L, 1L, 4096L, 3 * 4096L, 5L * 1024 * 1024 + 17}) {
        SCOPED_TRACE(tamanho);
        const std::string arquivo = pasta / "saida.txt";
        teste::EscreveArquivo(arquivo, "conteúdo de uma execução anterior");
        const TCaptura captura = Executa(Filho({"saida", std::to_string(tamanho), "0"}), arquivo);
        EXPECT_TRUE(captura.Resultado);
        const std::string esperado = teste::PadraoSaida(tamanho);
        EXPECT_TRUE(captura.Texto() == esperado) << "callback: " << captura.Texto().size() << " bytes";
        EXPECT_TRUE(LeArquivo(arquivo) == esperado) << "arquivo: " << LeArquivo(arquivo).size() << " bytes";
        for (const auto& bloco : captura.Blocos) EXPECT_LE(bloco.size(), 4096u);
    }
}

TEST_F(FuncoesExecComandoTest, SuccessIsExitCodeZeroOnlyAndTheResultSaysHowTheRunEnded) {
    struct Caso {
        TComando comando;
        bool esperado;
        TFimExecucao fim;
        std::string motivo;
    };
    const std::vector<Caso> casos = {
        {Filho({"saida", "10", "0"}), true, TFimExecucao::Sucesso, ""},
        {Filho({"saida", "10", "3"}), false, TFimExecucao::CodigoSaida, "O processo terminou com o código de saída 3."},
        {Filho({"sinal", "15"}), false, TFimExecucao::Sinal, "O processo foi terminado pelo sinal 15 (SIGTERM)."},
        {Filho({"sinal", "9"}), false, TFimExecucao::Sinal, "O processo foi terminado pelo sinal 9 (SIGKILL)."},
        {TComando{{pasta / "nao-existe"}, {}}, false, TFimExecucao::FalhaInicio,
         "Não foi possível iniciar o processo: Falha ao iniciar " + pasta / "nao-existe" +
             ": No such file or directory."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.comando.Argumentos.back());
        TResultadoExecucao resultado;
        EXPECT_EQ(TFuncoes::get()->ExecComandoECapturaSaida(caso.comando, {}, {}, {}, &resultado), caso.esperado);
        EXPECT_EQ(resultado.Fim, caso.fim);
        EXPECT_EQ(resultado.Motivo, caso.motivo);
        EXPECT_EQ(Executa(caso.comando).Resultado, caso.esperado);
        EXPECT_EQ(TFuncoes::get()->ExecComando(caso.comando), caso.esperado);
    }
    EXPECT_FALSE(TFuncoes::get()->ExecComando(TComando{}));
}

TEST_F(FuncoesExecComandoTest, ANulByteDropsTheRestOfItsChunk) {
    const std::string arquivo = pasta / "saida.txt";
    const TCaptura captura = Executa(Filho({"nul"}), arquivo);
    EXPECT_TRUE(captura.Resultado);
    EXPECT_EQ(captura.Texto(), "antes");
    EXPECT_EQ(LeArquivo(arquivo), "antes");
}

TEST_F(FuncoesExecComandoTest, ArgumentsReachTheChildLiterallyWithoutAShell) {
    const std::string marca = pasta / "f";
    const TCaptura captura =
        Executa(Filho({"args", "x; touch " + marca, "$(touch " + marca + ")", "", "a b", "'q' \"r\" *"}));
    EXPECT_TRUE(captura.Resultado);
    EXPECT_EQ(captura.Texto(), "[x; touch " + marca + "]\n[$(touch " + marca + ")]\n[]\n[a b]\n['q' \"r\" *]\n");
    EXPECT_FALSE(ExisteArquivo(marca));
}

TEST_F(FuncoesExecComandoTest, ExtraVariablesReachTheChildEnvironmentReplacingInheritedOnes) {
    ASSERT_EQ(::setenv("TIDEVAULT_TESTE_HERDADA", "valor herdado", 1), 0);
    TComando comando = Filho({"ambiente"});
    comando.Ambiente = {{"ISC_USER", "SYSDBA"},
                        {"ISC_PASSWORD", "s3nh@ com espaço; $(x)"},
                        {"TIDEVAULT_TESTE_HERDADA", "valor novo"}};
    const TCaptura captura = Executa(comando);
    ::unsetenv("TIDEVAULT_TESTE_HERDADA");
    EXPECT_TRUE(captura.Resultado);
    const std::string ambiente = "\n" + captura.Texto();
    const auto vezes = [&](const std::string& linha) {
        size_t n = 0;
        for (size_t p = ambiente.find("\n" + linha); p != std::string::npos; p = ambiente.find("\n" + linha, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(vezes("ISC_USER=SYSDBA\n"), 1u);
    EXPECT_EQ(vezes("ISC_PASSWORD=s3nh@ com espaço; $(x)\n"), 1u);
    EXPECT_EQ(vezes("TIDEVAULT_TESTE_HERDADA="), 1u);
    EXPECT_EQ(vezes("TIDEVAULT_TESTE_HERDADA=valor novo\n"), 1u);
    EXPECT_EQ(vezes("PATH="), 1u);

    // A variable that could not be passed as given starts nothing.
    for (const auto& invalida : std::vector<std::pair<std::string, std::string>>{
             {"A=B", "x"}, {"", "x"}, {"NOME", std::string("a\0b", 3)}}) {
        TComando errado = Filho({"saida", "1", "0"});
        errado.Ambiente = {invalida};
        EXPECT_FALSE(Executa(errado).Resultado);
    }
}

TEST_F(FuncoesExecComandoTest, ChildReadsAnEmptyStandardInput) {
    const TCaptura captura = Executa(Filho({"entrada"}));
    EXPECT_TRUE(captura.Resultado);
    EXPECT_EQ(captura.Texto(), "lidos 0");
}

// A child handed open files as its standard input and output (a tool that
// must not open a work file by its name) reads and writes those very files,
// from where their offset stands; only its standard error is captured.
TEST_F(FuncoesExecComandoTest, AChildHandedOpenFilesReadsAndWritesThemAndOnlyItsErrorIsCaptured) {
    const std::string entrada = pasta / "entrada.bin";
    teste::EscreveArquivo(entrada, std::string(10000, 'e'));
    const int leitura = ::open(entrada.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(leitura, 0);
    ASSERT_EQ(::lseek(leitura, 1000, SEEK_SET), 1000);
    TComando le = Filho({"entrada"});
    le.DescritorEntrada = leitura;
    EXPECT_EQ(Executa(le).Texto(), "lidos 9000");
    ::close(leitura);

    // The child writes blocks of 10000 bytes alternately to its output and
    // its error: the first and third reach the file, the second the capture.
    const std::string saida = pasta / "saida.bin";
    const int escrita = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(escrita, 0);
    TComando escreve = Filho({"saida", "30000", "0"});
    escreve.DescritorSaida = escrita;
    const std::string capturado = pasta / "capturado.txt";
    const TCaptura captura = Executa(escreve, capturado);
    ::close(escrita);
    EXPECT_TRUE(captura.Resultado);
    const std::string padrao = teste::PadraoSaida(30000);
    EXPECT_TRUE(LeArquivo(saida) == padrao.substr(0, 10000) + padrao.substr(20000)) << LeArquivo(saida).size();
    EXPECT_TRUE(captura.Texto() == padrao.substr(10000, 10000)) << captura.Texto().size();
    EXPECT_TRUE(LeArquivo(capturado) == captura.Texto());

    // The child's own 0, 1 and 2 cannot be handed as another of them.
    for (const int propria : {0, 1, 2}) {
        TComando errado = Filho({"entrada"});
        errado.DescritorEntrada = propria;
        TResultadoExecucao resultado;
        EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(errado, {}, {}, {}, &resultado));
        EXPECT_EQ(resultado.Fim, TFimExecucao::FalhaInicio);
        errado.DescritorEntrada = -1;
        errado.DescritorSaida = propria;
        EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(errado, {}, {}, {}, &resultado));
        EXPECT_EQ(resultado.Fim, TFimExecucao::FalhaInicio);
    }
}

TEST_F(FuncoesExecComandoTest, BlankFilePathWritesNoFileAndAnUncreatableOneStartsNothing) {
    const TCaptura semArquivo = Executa(Filho({"saida", "5", "0"}), "   ");
    EXPECT_TRUE(semArquivo.Resultado);
    EXPECT_FALSE(ExisteArquivo("   "));

    const std::string marca = pasta / "iniciado";
    const TComando toca{{"touch", marca}, {}};
    EXPECT_THROW(TFuncoes::get()->ExecComandoECapturaSaida(toca, {}, pasta / "sem-pasta/saida.txt"), EInOutError);
    EXPECT_FALSE(ExisteArquivo(marca));
    EXPECT_TRUE(TFuncoes::get()->ExecComandoECapturaSaida(toca, {}, pasta / "saida.txt"));
    EXPECT_TRUE(ExisteArquivo(marca));
}

// The output path names a regular file or none: a FIFO there would hold the
// runner (with no reader) or hand a tool's output to whoever reads it, and a
// link would empty and fill a file elsewhere. Each is refused before the
// child starts, without waiting.
TEST_F(FuncoesExecComandoTest, AnOutputPathThatIsNoRegularFileIsRefusedBeforeAnythingStarts) {
    const std::string alvo = pasta / "alvo.txt";
    teste::EscreveArquivo(alvo, "intacto");
    struct Caso {
        std::string nome;
        std::function<void(const std::string&)> planta;
        bool leitor = false;
    };
    const std::vector<Caso> casos = {
        {"fifo sem leitor", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"fifo com leitor", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"link para outro arquivo", [&](const std::string& p) { std::filesystem::create_symlink(alvo, p); }},
        {"link quebrado", [&](const std::string& p) { std::filesystem::create_symlink(pasta / "nada", p); }},
        {"pasta", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string caminho = pasta / ("saida-" + std::to_string(&caso - casos.data()));
        caso.planta(caminho);
        const int leitor = caso.leitor ? ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const std::string marca = pasta / "iniciado";
        const TComando toca{{"touch", marca}, {}};
        auto execucao = std::async(std::launch::async, [&] {
            return teste::MensagemDaRecusa([&] { TFuncoes::get()->ExecComandoECapturaSaida(toca, {}, caminho); });
        });
        if (execucao.wait_for(10s) != std::future_status::ready) {
            // Frees the runner held on the open before failing.
            const int libera = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK);
            execucao.wait();
            ::close(libera);
            ADD_FAILURE() << "o executor ficou preso no arquivo de saída";
        }
        const std::string resultado = execucao.get();
        EXPECT_EQ(resultado.rfind("Não foi possível criar o arquivo de saída \"" + caminho + "\": ", 0), 0u)
            << resultado;
        EXPECT_FALSE(ExisteArquivo(marca));
        if (leitor >= 0) {
            char lido[16];
            EXPECT_LE(::read(leitor, lido, sizeof lido), 0);
            ::close(leitor);
        }
    }
    EXPECT_EQ(LeArquivo(alvo), "intacto");
    EXPECT_FALSE(ExisteArquivo(pasta / "nada"));
}

// The output file lies in the work folder, which another account may
// write: it is a new file of the service alone (mode 0600), an older file
// of that name is replaced, never emptied (it may be another file's second
// name), and links planted at the name while runs follow one another never
// receive the output.
TEST_F(FuncoesExecComandoTest, TheOutputFileIsANewFileOfTheServiceAloneWhateverIsPlantedAtItsName) {
    const std::string alvo = pasta / "alvo.txt";
    teste::EscreveArquivo(alvo, "intacto");
    const std::string saida = pasta / "saida.txt";
    ASSERT_EQ(::link(alvo.c_str(), saida.c_str()), 0);
    ASSERT_TRUE(Executa(Filho({"saida", "10", "0"}), saida).Resultado);
    EXPECT_EQ(LeArquivo(alvo), "intacto") << "an older output's other name was emptied and written";
    EXPECT_EQ(LeArquivo(saida), teste::PadraoSaida(10));
    struct stat dados {};
    ASSERT_EQ(::lstat(saida.c_str(), &dados), 0);
    EXPECT_EQ(dados.st_mode & 07777, 0600u);

    teste::TPlantadorDeLinks plantador({saida}, alvo);
    ASSERT_TRUE(plantador.AguardaPlantados(1));
    for (int rodada = 0; rodada < 100; ++rodada) {
        try {
            Executa(Filho({"saida", "10", "0"}), saida);
        } catch (const EInOutError&) {
            // A link that stood at the name refuses the run.
        }
    }
    EXPECT_EQ(LeArquivo(alvo), "intacto");
}

TEST_F(FuncoesExecComandoTest, RunnerReturnsWhenItsChildEndsAndEndsWhatTheChildLeftRunning) {
    struct Caso {
        std::string nome;
        TComando comando;
        bool nomeiaNeto;  // the output starts with "neto <pid>"
    };
    const std::vector<Caso> casos = {
        {"neto calado", Filho({"neto", "sai"}), true},
        {"neto que escreve", Filho({"neto", "escreve"}), true},
        {"sh", TComando{{"/bin/sh", "-c", "(while :; do echo x; done) & exit 0"}, {}}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string arquivo = pasta / "saida.txt";
        // Only the start of the output is kept: a runner that never returned
        // would otherwise fill the memory before the test gives up on it.
        auto inicio = std::make_shared<std::string>();
        auto execucao = std::async(std::launch::async, [&, inicio] {
            return TFuncoes::get()->ExecComandoECapturaSaida(
                caso.comando, [inicio](const std::string& pTexto) {
                    if (inicio->size() < 64) *inicio += pTexto.substr(0, 64);
                },
                arquivo);
        });
        if (execucao.wait_for(5s) != std::future_status::ready) {
            TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
            execucao.wait();
            ADD_FAILURE() << "o executor não voltou com o filho terminado";
            continue;
        }
        EXPECT_TRUE(execucao.get());
        EXPECT_LT(std::filesystem::file_size(arquivo), 1024u * 1024u);
        if (!caso.nomeiaNeto) continue;
        ASSERT_EQ(inicio->rfind("neto ", 0), 0u) << *inicio;
        const pid_t neto = std::stoi(inicio->substr(5));
        EXPECT_TRUE(AguardaFimDoProcesso(neto, 5s));
        if (!AguardaFimDoProcesso(neto, 0ms)) ::kill(neto, SIGKILL);
    }
}

TEST_F(FuncoesExecComandoTest, ExceptionFromTheCallbackEndsTheChildAndReachesTheCaller) {
    pid_t pid = 0;
    const auto falha = [&](const std::string&) {
        pid = TFuncoes::get()->InfoProcessos_ExecComando().at(0).ProcessInfo.ProcessId;
        throw std::runtime_error("callback falhou");
    };
    EXPECT_THROW(TFuncoes::get()->ExecComandoECapturaSaida(Filho({"dorme"}), falha), std::runtime_error);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(AguardaFimDoProcesso(pid, 0ms));
}

TEST_F(FuncoesExecComandoTest, RegisteredChildCarriesItsExecutablePath) {
    std::vector<TInfoProcesso_ExecComando> vistos;
    const bool resultado = TFuncoes::get()->ExecComandoECapturaSaida(
        Filho({"saida", "1", "0"}), [&](const std::string&) { vistos = TFuncoes::get()->InfoProcessos_ExecComando(); });
    EXPECT_TRUE(resultado);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].ProcessName, teste::ProgramaDeTeste("filho_teste"));
    EXPECT_GT(vistos[0].ProcessInfo.ProcessId, 0);
}

// ---- Time limit and cancellation ---------------------------------------------

// The processes of a process group that have not ended (zombies excluded).
std::vector<pid_t> MembrosDoGrupo(pid_t pGrupo) {
    std::vector<pid_t> membros;
    for (const auto& entrada : std::filesystem::directory_iterator("/proc")) {
        const std::string nome = entrada.path().filename().string();
        if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string estado = LeArquivo(entrada.path().string() + "/stat");
        const auto fecha = estado.rfind(')');
        if (fecha == std::string::npos) continue;
        std::istringstream campos(estado.substr(fecha + 1));
        char situacao = 0;
        long pai = 0, grupo = 0;
        campos >> situacao >> pai >> grupo;
        if (grupo == pGrupo && situacao != 'Z') membros.push_back(static_cast<pid_t>(std::stol(nome)));
    }
    return membros;
}

TComando GbakFalso(std::vector<std::pair<std::string, std::string>> pAmbiente) {
    return TComando{{teste::ProgramaDeTeste("gbak"), "-b", "-v", "localhost:/srv/erp.fdb", "/tmp/nao-gravado.fbk"},
                    std::move(pAmbiente)};
}

TEST_F(FuncoesExecComandoTest, ARunPastItsTimeLimitEndsTheChildWithItsGroupAndFails) {
    // A gbak that would run for a minute, with a grandchild of its own; the
    // limit is six hours of the fake clock's steady time.
    teste::GuardaRelogio relogio(EncodeDateTime(2026, 12, 14, 23, 0, 0, 0));
    TControleExecucao controle;
    controle.TempoLimite = std::chrono::hours(6);
    auto execucao = IniciaEmOutraThread(GbakFalso({{"TIDEVAULT_FALSO_GBAK_SAIDA", "banco_corrompido"},
                                                   {"TIDEVAULT_FALSO_GBAK_ESPERA_MS", "60000"},
                                                   {"TIDEVAULT_FALSO_GBAK_NETO", "espera"}}),
                                        "gbak:readied database", controle);
    const auto inscritos = TFuncoes::get()->InfoProcessos_ExecComando();
    ASSERT_EQ(inscritos.size(), 1u);
    const pid_t filho = inscritos[0].ProcessInfo.ProcessId;
    relogio->Avanca(std::chrono::hours(6));
    const TInstante volta = RelogioDoSistema().Continuo();
    const TResultadoExecucao fim = Resultado(execucao);
    EXPECT_LT(RelogioDoSistema().Continuo() - volta, 5s);
    EXPECT_EQ(fim.Fim, TFimExecucao::TempoEsgotado);
    EXPECT_EQ(fim.Motivo, "O processo excedeu o tempo limite de 6 h e foi encerrado.");
    // The grandchild was in the child's group, and ends with it.
    for (const pid_t membro : MembrosDoGrupo(filho)) EXPECT_TRUE(AguardaFimDoProcesso(membro, 5s)) << membro;

    // Within the limit the run ends as its child does.
    TResultadoExecucao dentro;
    EXPECT_TRUE(TFuncoes::get()->ExecComandoECapturaSaida(Filho({"saida", "10", "0"}), {}, {}, controle, &dentro));
    EXPECT_EQ(dentro.Fim, TFimExecucao::Sucesso);
    controle.TempoLimite = 0ms;
    EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(Filho({"dorme"}), {}, {}, controle, &dentro));
    EXPECT_EQ(dentro.Fim, TFimExecucao::TempoEsgotado);
    EXPECT_EQ(dentro.Motivo, "O processo excedeu o tempo limite de 0 s e foi encerrado.");
}

TEST_F(FuncoesExecComandoTest, ACancelledRunEndsTheChildWithItsGroupAtOnceAndFails) {
    TSinalParada parada;
    TControleExecucao controle;
    controle.Cancelamento = &parada;
    auto execucao = IniciaEmOutraThread(Filho({"neto", "espera"}), "pronto\n", controle);
    ASSERT_EQ(saida.rfind("neto ", 0), 0u) << saida;
    const pid_t neto = std::stoi(saida.substr(5));
    parada.Para();
    const TResultadoExecucao fim = Resultado(execucao);
    EXPECT_EQ(fim.Fim, TFimExecucao::Cancelado);
    EXPECT_EQ(fim.Motivo, "A execução foi cancelada.");
    EXPECT_TRUE(AguardaFimDoProcesso(neto, 5s));
    if (!AguardaFimDoProcesso(neto, 0ms)) ::kill(neto, SIGKILL);

    // Cancelled before the start: nothing starts.
    const std::string marca = pasta / "iniciado";
    TResultadoExecucao antes;
    EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(TComando{{"touch", marca}, {}}, {}, {}, controle, &antes));
    EXPECT_EQ(antes.Fim, TFimExecucao::Cancelado);
    EXPECT_FALSE(ExisteArquivo(marca));
}

}  // namespace
}  // namespace tv
