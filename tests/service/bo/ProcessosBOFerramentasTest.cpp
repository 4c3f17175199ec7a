// The tool steps' attempts and verdicts, with the fake gbak and gfix
// printing Firebird 3's own texts, the login kept off the command line of a
// running gbak, the stop ending it, and work names holding a path (the text
// naming the refused one).
#include <gtest/gtest.h>

#include "service/bo/ApoioFerramentasFalsas.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/WindowsRegistry.h"
#include "service/bo/ApoioProcessos.h"
#include "service/bo/ProcessosBO.h"
#include "support/CapturaLog.h"
#include "support/ProgramasDeTeste.h"
#include "support/VariavelAmbiente.h"

namespace tv::teste {
namespace {
using namespace std::chrono_literals;

// Binary mode keeps the NUL bytes that separate the entries of cmdline and environ. The iterators
// read to the end of the stream, since a /proc file reports no usable size. A process already gone
// gives an empty string, not an exception, so ProcuraFilho just moves on to the next entry.
std::string LeProc(pid_t pPid, const char* pArquivo) {
    std::ifstream arquivo("/proc/" + std::to_string(pPid) + "/" + pArquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

// A child of this process running pPrograma, waited for up to pLimite; 0
// when none appeared.
pid_t ProcuraFilho(const std::string& pPrograma, std::chrono::milliseconds pLimite) {
    const auto fim = std::chrono::steady_clock::now() + pLimite;
    // The closing newline makes the number match whole: with parent 12, the text "PPid:\t12\n" is
    // not found in a status holding "PPid:\t123\n".
    const std::string pai = "PPid:\t" + std::to_string(::getpid()) + "\n";
    // The limit is tested only between scans of /proc, so a scan begun just before the end still
    // runs through and may return a child.
    while (std::chrono::steady_clock::now() < fim) {
        for (const auto& entrada : fs::directory_iterator("/proc")) {
            const std::string nome = entrada.path().filename().string();
            // /proc also lists entries that are no process, such as "self" or "meminfo". Skipping
            // them here keeps std::stoi from throwing on a name without digits.
            if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(nome);
            std::error_code erro;
            // The overload with an error code matters: a process may end between the listing and
            // this read, or its link may not be readable. The path is then empty and the entry is
            // skipped. A child forked but not yet executing the tool still shows the test's own
            // program, so it is not taken too early.
            if (fs::read_symlink(entrada.path() / "exe", erro).string() != pPrograma) continue;
            // The program's path alone could belong to a gbak started by another test process
            // running at the same time; only a direct child of this one is accepted.
            if (LeProc(pid, "status").find(pai) != std::string::npos) return pid;
        }
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

// RealizaBackup on a thread of its own, and the fake gbak it started, found
// running once it has recorded its run in pRegistro (0 when none appeared
// within 10 s).
class BackupEmAndamento {
public:
    // Members are initialised in the order of their declaration, so the thread is already running
    // the step when ProcuraFilho starts looking for its child. The thread works on the caller's
    // own objects, which must therefore outlive this one.
    BackupEmAndamento(TProcessosBO& pPassos, TExecucaoBackup& pExecucao, const std::string& pRegistro)
        : vThread([&] { vResultado = pPassos.RealizaBackup(&pExecucao); }),
          Gbak(ProcuraFilho(ProgramaDeTeste("gbak"), std::chrono::seconds(10))) {
        // The child is recognised as soon as it executes the fake, before the fake has written its
        // record. Without this second wait (1000 turns of 10 ms, 10 s at most) a test could stop
        // gbak too early and then count no run at all.
        for (int i = 0; Gbak && i < 1000 && Chamadas(pRegistro).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Destroying a thread that can still be joined ends the whole program, so a test that leaves
    // before calling Resultado is covered here. The join waits for the step to finish, so a
    // long-running gbak should have been told to stop by then.
    ~BackupEmAndamento() {
        if (vThread.joinable()) vThread.join();
    }
    // Waits for the step; its result.
    bool Resultado() {
        // The join also makes the thread's write to vResultado visible here. The check lets the
        // destructor, or a second call, come after it.
        if (vThread.joinable()) vThread.join();
        return vResultado;
    }

private:
    // Declared before vThread so that it is initialised before the thread can write to it; the
    // other order would let the initialiser overwrite the step's result. It starts as true, so a
    // test expecting false sees the step's own answer and not the starting value.
    bool vResultado = true;
    std::thread vThread;

public:
    // Must stay below vThread: its initialiser searches for the child, and placed first it would
    // wait the full 10 s for a thread not yet started.
    const pid_t Gbak;
};

using ProcessosBOFerramentasTest = PassosFerramentasFalsas;

TEST_F(ProcessosBOFerramentasTest, BackupIsTriedUpToFourTimesAndACorruptDatabaseEndsItAtOnce) {
    const struct {
        const char* Nome;
        // Names the text the fake prints. A list separated by commas gives one per run, so three
        // "banco_ausente" and a "backup" fail three times and succeed at the fourth; a single name
        // serves all the runs.
        const char* Saida;
        const char* Tamanho;
        // Exit code forced on the fake, whatever it prints. With "0" beside a failure's text, the
        // step must notice by itself that no backup file was made.
        const char* Codigo;
        const char* Sinal;
        bool Resultado;
        // Runs of gbak expected: 4 when the failure may pass, 1 when the database is corrupt,
        // since another attempt would meet the same damage.
        int Execucoes;
        std::vector<std::string> Trechos;  // in UltimoErro
    } casos[] = {
        {"three failures then a good backup", "banco_ausente,banco_ausente,banco_ausente,backup", nullptr, nullptr,
         nullptr, true, 4, {}},
        {"never opens", "banco_ausente", nullptr, nullptr, nullptr, false, 4,
         {"Falha no processo de backup GBAK. Tentativa: 4. Motivo: Não foi possível realizar o backup do banco de "
          "dados (GBAK).\rO arquivo de banco de dados, \"",
          "\", não pôde ser aberto pelo Firebird: No such file or directory."}},
        {"corrupt", "banco_corrompido", nullptr, nullptr, nullptr, false, 1,
         {"Tentativa: 1. Motivo: Não foi possível realizar o backup do banco de dados (GBAK).\rO arquivo de banco de "
          "dados, \"",
          "\", está corrompido."}},
        {"login refused: the last lines are quoted", "login_invalido", nullptr, nullptr, nullptr, false, 4,
         {"Não foi possível obter informações sobre o banco de dados.\rgbak: ERROR:Your user name and password are "
          "not defined. Ask your database administrator to set up a Firebird login. | gbak:Exiting before completion "
          "due to errors | "}},
        {"empty backup", "backup", "0", nullptr, nullptr, false, 4,
         {"Tentativa: 4. Motivo: Tamanho do arquivo de backup (.FBK) inválido."}},
        {"exit code 0 without a file", "banco_ausente", nullptr, "0", nullptr, false, 4,
         {"Tentativa: 4. Motivo: O arquivo de backup (.FBK) não foi gerado."}},
        {"killed by a signal after writing the file", "backup", nullptr, nullptr, "9", false, 4,
         {"O processo foi terminado pelo sinal 9"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The fake adds its runs to this record; removing it makes the count below that of this
        // case alone.
        fs::remove(registroGbak);
        VariavelAmbiente saida("TIDEVAULT_FALSO_GBAK_SAIDA", caso.Saida);
        VariavelAmbiente tamanho("TIDEVAULT_FALSO_GBAK_TAMANHO", caso.Tamanho);
        VariavelAmbiente codigo("TIDEVAULT_FALSO_GBAK_CODIGO", caso.Codigo);
        VariavelAmbiente sinal("TIDEVAULT_FALSO_GBAK_SINAL", caso.Sinal);
        // A new plan for each case keeps its activity rows apart from those of the cases before
        // it, as Atividades is asked for one plan.
        const int32_t plano = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) { p.EmpresaID = empresa; });
        auto execucao = NovaExecucao(plano);
        CapturaLog log;
        TProcessosBO passos(&banco.Conexao());
        EXPECT_EQ(passos.RealizaBackup(execucao.get()), caso.Resultado) << passos.UltimoErro();
        EXPECT_EQ(static_cast<int>(Chamadas(registroGbak).size()), caso.Execucoes);
        for (const auto& trecho : caso.Trechos) {
            EXPECT_NE(passos.UltimoErro().find(trecho), std::string::npos) << passos.UltimoErro();
        }
        EXPECT_EQ(passos.ArquivoBancoCorrompido(), std::string(caso.Saida) == "banco_corrompido");

        const auto atividades = Atividades(plano);
        std::vector<std::string> inicios;
        for (const auto& a : atividades)
            if (a.Acao == "Início") inicios.push_back(a.Texto);
        ASSERT_EQ(static_cast<int>(inicios.size()), caso.Execucoes);
        // The opening rows count attempts from 0 and the failure texts from 1: the fourth run
        // opens with "Tentativa: 3." and, if it fails, is reported as "Tentativa: 4.".
        for (int k = 0; k < caso.Execucoes; ++k)
            EXPECT_EQ(inicios[static_cast<size_t>(k)],
                      "Iniciando processo de backup GBAK. Tentativa: " + std::to_string(k) + ".");
        // The error row belongs to the step, not to the attempt: four failed runs leave one row,
        // and three failures followed by a good backup leave none.
        EXPECT_EQ(Contagem(atividades, "Erro"), caso.Resultado ? 0 : 1);
        EXPECT_EQ(Contagem(atividades, "Conclusão"), caso.Resultado ? 1 : 0);
        if (!caso.Resultado) {
            EXPECT_EQ(atividades.back().Texto, passos.UltimoErro());
        }
        int errosLog = 0;
        for (const auto& linha : log.Linhas("TProcessosBO"))
            errosLog += linha.Nivel == "ERRO" && linha.Texto.starts_with("Falha no processo de backup GBAK. Tentativa: ");
        // Unlike the activity rows, the log has one error line for each failed attempt: 4 - 1 = 3
        // for the case that succeeds at the fourth run, 4 for those that never do and 1 for the
        // corrupt database.
        EXPECT_EQ(errosLog, caso.Resultado ? caso.Execucoes - 1 : caso.Execucoes);
    }
}

TEST_F(ProcessosBOFerramentasTest, LocalDatabasesAreBackedUpByTheServerOthersThroughTheRemoteProtocol) {
    const TParametrosConexao login = LoginTeste();
    const struct {
        const char* Nome;
        std::string Origem;
        const char* UsuarioServidor;  // the server's user setting
        // An empty last argument stands for the path of the backup file, which is known only once
        // the execution has been made; the loop fills it in. The forms ending in "stdout" are
        // compared as they are.
        std::vector<std::string> Esperado;
    } casos[] = {
        {"local", erp.Caminho(), "firebird", {"-b", "-v", "-se", "localhost:service_mgr", erp.Caminho(), ""}},
        {"local with host", "localhost:" + erp.Caminho(), "firebird",
         {"-b", "-v", "-se", "localhost:service_mgr", erp.Caminho(), ""}},
        // Through the remote protocol gbak writes into the file the step
        // made and handed it as its output.
        {"another host", "servidor-erp:/dados/erp.fdb", "firebird",
         {"-b", "-v", "servidor-erp:/dados/erp.fdb", "stdout"}},
        {"the server cannot write the work folder", erp.Caminho(), "usuario-que-nao-existe",
         {"-b", "-v", "localhost:" + erp.Caminho(), "stdout"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fs::remove(registroGbak);
        // The step has to make the work folder again under this case's server user; a folder left
        // by the case before would keep the access given for another user.
        fs::remove_all(tmp);
        TWindowsRegistryUtil::get().WriteString(ChaveDefinicoes, definicao::UsuarioServidorFirebird.Nome,
                                                caso.UsuarioServidor);
        const int32_t plano = dados.Plano(caso.Origem, [&](TPlanoBackup& p) {
            p.EmpresaID = empresa;
            p.UsuarioBD = login.User_Name;
            // The plan holds the password encrypted, while the fake must record the plain one: the
            // comparison at the end of the loop shows that the step decrypted it.
            p.SenhaBD = TCriptografia::get().encriptaString(login.Password, 30);
        });
        auto execucao = NovaExecucao(plano);
        TProcessosBO passos(&banco.Conexao());
        ASSERT_TRUE(passos.RealizaBackup(execucao.get())) << passos.UltimoErro();
        const auto chamadas = Chamadas(registroGbak);
        ASSERT_EQ(chamadas.size(), 1u);
        auto esperado = caso.Esperado;
        if (esperado.back().empty()) esperado.back() = tmp + execucao->NomeBackup;
        // The whole list is compared, so a user or password option added to the command line would
        // fail here too.
        EXPECT_EQ(chamadas[0].Argumentos, esperado);
        // The same size is expected of both forms, whether gbak opened the file by its name or
        // wrote to its output.
        EXPECT_EQ(fs::file_size(tmp + execucao->NomeBackup), 1024u) << "the backup the fake wrote";
        EXPECT_EQ(chamadas[0].Usuario, login.User_Name);
        EXPECT_EQ(chamadas[0].Senha, login.Password);
    }
}

// The login of a running gbak: in its environment, not in its command line.
TEST_F(ProcessosBOFerramentasTest, ARunningGbakHoldsThePasswordOnlyInItsEnvironment) {
    // The fake stays alive for up to 60 s, long enough for its /proc entries to be read while it
    // runs; the stop below ends it sooner.
    VariavelAmbiente espera("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "60000");
    const std::string senha = LoginTeste().Password;
    // An empty text is found at the start of any string, so the searches for the password below
    // would prove nothing.
    ASSERT_FALSE(senha.empty());
    auto execucao = NovaExecucao();
    TProcessosBO passos(&banco.Conexao());
    TSinalParada parada;
    passos.DefineCancelamento(&parada);
    BackupEmAndamento backup(passos, *execucao, registroGbak);
    std::string linhaComando, ambiente;
    // Both entries are read before the stop, as they are gone once the process has ended.
    if (backup.Gbak) {
        linhaComando = LeProc(backup.Gbak, "cmdline");
        ambiente = LeProc(backup.Gbak, "environ");
    }
    // The stop and the wait come before any assertion: an ASSERT that returned earlier would leave
    // the destructor waiting for the fake's whole 60 s.
    parada.Para();
    const bool resultado = backup.Resultado();
    ASSERT_NE(backup.Gbak, 0) << "gbak never ran";
    // Finding two neighbouring arguments, parted by a NUL as /proc gives them, also proves that
    // the command line was really read. An empty one would satisfy the two checks that follow.
    EXPECT_NE(linhaComando.find(std::string("-se") + '\0' + "localhost:service_mgr"), std::string::npos);
    EXPECT_EQ(linhaComando.find(senha), std::string::npos);
    EXPECT_EQ(linhaComando.find("-password"), std::string::npos);
    // The NUL on each side makes this a whole entry of the environment, so neither a longer value
    // nor a variable whose name merely ends the same way can match.
    EXPECT_NE(ambiente.find('\0' + std::string("ISC_PASSWORD=") + senha + '\0'), std::string::npos);
    EXPECT_FALSE(resultado);
}

// The worker's stop (the cancellation) and the service stop (the runner
// ending its children) end a running gbak, and no attempt follows. gbak has
// not failed: the step says at Info that the stop interrupted it, with no
// Erro line and no error row.
TEST_F(ProcessosBOFerramentasTest, TheStopEndsARunningGbakAndNoAttemptFollows) {
    VariavelAmbiente espera("TIDEVAULT_FALSO_GBAK_ESPERA_MS", "60000");
    const struct {
        const char* Nome;
        // Chooses the way the stop arrives: the runner ends its children while the step's own
        // signal stays unset, or only that signal is set. The step must tell an interruption from
        // a failure in both.
        bool PelaParadaDoServico;
    } casos[] = {
        {"cancellation", false},
        {"service stop", true},
    };
    const std::string interrompido = "Processo de backup GBAK interrompido pela parada do serviço.";
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fs::remove(registroGbak);
        const int32_t plano = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) { p.EmpresaID = empresa; });
        auto execucao = NovaExecucao(plano);
        TProcessosBO passos(&banco.Conexao());
        TSinalParada parada;
        passos.DefineCancelamento(&parada);
        // The constructor returns once the fake has recorded its run, so the stop below meets a
        // running gbak and not a step still preparing. The log capture begins after it and holds
        // only what follows.
        BackupEmAndamento backup(passos, *execucao, registroGbak);
        CapturaLog log;
        const auto inicio = std::chrono::steady_clock::now();
        if (caso.PelaParadaDoServico)
            TFuncoes::get()->FinalizarProcessos_ExecComando(-1);
        else
            parada.Para();
        const bool resultado = backup.Resultado();
        ASSERT_NE(backup.Gbak, 0) << "gbak never ran";
        // Far less than the 60 s the fake would wait, so it was the stop that ended it and not the
        // end of its own wait.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
        // The step's return does not prove that the process is gone; this checks that no gbak is
        // left running behind it.
        EXPECT_TRUE(AguardaFimDoProcesso(backup.Gbak, 5s));
        EXPECT_FALSE(resultado);
        // A gbak that merely failed would have been run again, up to four times.
        EXPECT_EQ(Chamadas(registroGbak).size(), 1u);
        EXPECT_EQ(passos.UltimoErro(), interrompido);
        const auto linhas = log.Linhas("TProcessosBO");
        // The whole line is compared, level included, and must appear exactly once.
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(), LinhaLog{"INFO", "TProcessosBO", interrompido}), 1);
        EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(), [](const LinhaLog& l) { return l.Nivel == "ERRO"; }), 0)
            << log.Texto();
        const auto atividades = Atividades(plano);
        EXPECT_EQ(Contagem(atividades, "Início"), 1);
        EXPECT_EQ(Contagem(atividades, "Erro"), 0);
    }
}

TEST_F(ProcessosBOFerramentasTest, GfixVerdictsAndItsOneAttempt) {
    const struct {
        const char* Saida;
        bool Resultado;
        std::string Erro;
    } casos[] = {
        {"ok", true, ""},
        {"erros_validacao", true, ""},  // gfix mended what it could and ended well
        {"banco_ausente", false,
         "Falha no processo de verificação GFIX. Motivo: Não foi possível realizar a verificação de dados (GFIX).\rO "
         "arquivo \"" +
             erp.Caminho() + "\" não pôde ser aberto pelo Firebird: No such file or directory."},
        {"sem_permissao", false,
         "Falha no processo de verificação GFIX. Motivo: Não foi possível realizar a verificação de dados (GFIX).\rO "
         "arquivo \"" +
             erp.Caminho() + "\" não pôde ser aberto pelo Firebird: Permission denied."},
        {"login_invalido", false,
         "Falha no processo de verificação GFIX. Motivo: Não foi possível realizar a verificação de dados (GFIX).\r"
         "Não foi possível obter informações sobre o banco de dados.\rYour user name and password are not defined. "
         "Ask your database administrator to set up a Firebird login. | "},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Saida);
        fs::remove(registroGfix);
        VariavelAmbiente saida("TIDEVAULT_FALSO_GFIX_SAIDA", caso.Saida);
        const int32_t plano = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) {
            p.EmpresaID = empresa;
            // A login unlike the test's own shows that gfix receives the plan's user and password.
            p.UsuarioBD = "ERP";
            p.SenhaBD = TCriptografia::get().encriptaString("senha-do-erp", 30);
        });
        auto execucao = NovaExecucao(plano);
        TProcessosBO passos(&banco.Conexao());
        EXPECT_EQ(passos.RealizaVerificacao(execucao.get()), caso.Resultado);
        // Compared whole, not by extracts as for gbak; after a good verification, the text must be
        // empty, even when gfix reported errors it had mended.
        EXPECT_EQ(passos.UltimoErro(), caso.Erro);
        const auto chamadas = Chamadas(registroGfix);
        ASSERT_EQ(chamadas.size(), 1u);
        // The plan names a bare path, yet gfix gets it behind "localhost:" and so goes through the
        // server instead of opening the file itself.
        EXPECT_EQ(chamadas[0].Argumentos,
                  (std::vector<std::string>{"-mend", "-full", "-ignore", "localhost:" + erp.Caminho()}));
        EXPECT_EQ(chamadas[0].Usuario, "ERP");
        EXPECT_EQ(chamadas[0].Senha, "senha-do-erp");
        const auto atividades = Atividades(plano);
        // One opening row and one verdict: gfix is not tried again after a failure.
        ASSERT_EQ(atividades.size(), 2u);
        EXPECT_EQ(atividades[1].Acao, caso.Resultado ? "Conclusão" : "Erro");
        if (!caso.Resultado) {
            EXPECT_EQ(atividades[1].Texto, caso.Erro);
        }
    }
}

TEST_F(ProcessosBOFerramentasTest, StepsThatCannotStartEndAtOnceWithoutAnErrorRow) {
    // This folder is never made. The step looks for gfix beside the configured gbak, so this one
    // setting hides both tools, and the gfix case expects "sem-ferramentas/gfix" in its text.
    const std::string outraPasta = pastaRegistro / "sem-ferramentas/gbak";
    const struct {
        const char* Nome;
        std::string Origem;
        std::string Gbak;
        // In the last case the parent, "falta", does not exist either. The step makes the work
        // folder itself but not the folders above it, and its text names the missing parent.
        std::string Tmp;
        bool Verificacao;  // gfix, else gbak
        std::string Erro;
        int Execucoes;
    } casos[] = {
        {"database on a host that does not answer", "127.0.0.1/1:/dados/erp.fdb", ProgramaDeTeste("gbak"), tmp, true,
         "O arquivo de banco de dados, \"127.0.0.1/1:/dados/erp.fdb\", não foi encontrado no caminho configurado. "
         "Verifique nas configurações do sistema.",
         0},
        {"no gfix", erp.Caminho(), outraPasta, tmp, true,
         "Biblioteca GFIX não encontrada no caminho configurado. Verifique nas configurações do sistema.\r" +
             pastaRegistro / "sem-ferramentas/gfix",
         0},
        {"no gbak", erp.Caminho(), outraPasta, tmp, false,
         "Biblioteca GBAK não encontrada no caminho configurado. Verifique nas configurações do sistema.\r" +
             outraPasta,
         0},
        {"work folder cannot be made", erp.Caminho(), ProgramaDeTeste("gbak"), pastaRegistro / "falta/TMP/", false,
         "Falha ao criar diretório temporário: " + pastaRegistro / "falta/TMP/. A pasta " + pastaRegistro /
             "falta, em que ela seria criada, não existe: crie-a ou escolha outra pasta de trabalho.",
         0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fs::remove(registroGbak);
        fs::remove(registroGfix);
        // Both settings outlive a turn of the loop, so each case writes them again instead of
        // inheriting those of the case before.
        UsaGbak(caso.Gbak);
        Define("DIRETORIOTMP", caso.Tmp);
        const int32_t plano = dados.Plano(caso.Origem, [&](TPlanoBackup& p) { p.EmpresaID = empresa; });
        auto execucao = NovaExecucao(plano);
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(caso.Verificacao ? passos.RealizaVerificacao(execucao.get()) : passos.RealizaBackup(execucao.get()));
        EXPECT_EQ(passos.UltimoErro(), caso.Erro);
        EXPECT_EQ(Chamadas(registroGbak).size() + Chamadas(registroGfix).size(), 0u);
        const auto atividades = Atividades(plano);
        EXPECT_EQ(Contagem(atividades, "Início"), 1) << "no further attempt";
        // A step that could not start leaves its reason in UltimoErro only; the error row is kept
        // for a tool that ran and failed.
        EXPECT_EQ(Contagem(atividades, "Erro"), 0);
    }
}

TEST_F(ProcessosBOFerramentasTest, RestoreVerdictsAndItsChecks) {
    auto execucao = NovaExecucao();
    // The part of the archive's name before its first dot: "7.qvx" would give "7", and the scratch
    // database is then "RESTORE_TMP_7.FB".
    const std::string id = execucao->NomeArquivo.substr(0, execucao->NomeArquivo.find('.'));
    const struct {
        const char* Nome;
        const char* Saida;
        bool CriaBackup;
        int32_t Plano;
        bool Resultado;
        std::string Erro;
    } casos[] = {
        {"good", "restore", true, planoErp, true, ""},
        {"backup file refused", "backup_ausente", true, planoErp, false,
         "Falha no processo de restauração GBAK. Motivo: Não foi possível realizar o restore do banco de dados "
         "(GBAK).\rO arquivo de bakcup, \"" +
             execucao->NomeBackup + "\", está sendo utilizado por outro aplicativo/processo."},
        {"no backup file", "restore", false, planoErp, false,
         "Arquivo do backup não foi encontrado: " + tmp + execucao->NomeBackup},
        {"no plan", "restore", true, 987654, false, "ID backup inválido. Não foi possível carregar os dados do backup."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        fs::remove(registroGbak);
        VariavelAmbiente saida("TIDEVAULT_FALSO_GBAK_SAIDA", caso.Saida);
        // Made as the installation makes it (the service changes no
        // existing folder): shared with the server's group.
        PastaCompartilhadaComServidor(tmp);
        // The cases share one execution and so one file name; a backup left by an earlier case
        // would spoil the one that needs it missing.
        fs::remove(tmp + execucao->NomeBackup);
        if (caso.CriaBackup) std::ofstream(tmp + execucao->NomeBackup) << "backup";
        // An older scratch database is never taken for this restore's.
        std::ofstream(tmp + "RESTORE_TMP_" + id + ".FB") << "antigo";
        TExecucaoRestore restore;
        restore.ID_Backup = caso.Plano;
        restore.NomeBackup = execucao->NomeBackup;
        restore.NomeBanco = restore.NomeArquivo = "RESTORE_TMP_" + id + ".FB";
        TProcessosBO passos(&banco.Conexao());
        EXPECT_EQ(passos.RealizaRestore(&restore, {}, true), caso.Resultado);
        EXPECT_EQ(passos.UltimoErro(), caso.Erro);
        EXPECT_EQ(passos.ArquivoBackupIndisponivel(), std::string(caso.Saida) == "backup_ausente");
        // Only with both the file and the plan present does the restore reach gbak; the other two
        // cases end at the step's own checks.
        if (caso.CriaBackup && caso.Plano == planoErp) {
            const auto chamadas = Chamadas(registroGbak);
            ASSERT_EQ(chamadas.size(), 1u);
            EXPECT_EQ(chamadas[0].Argumentos,
                      (std::vector<std::string>{"-r", "-v", "-FIX_FSS_M", "WIN1252", "-se",
                                                "localhost:service_mgr", tmp + execucao->NomeBackup,
                                                tmp + restore.NomeBanco}));
            std::ifstream restaurado(tmp + restore.NomeBanco);
            const std::string conteudo((std::istreambuf_iterator<char>(restaurado)), {});
            // Holds for the refused backup too: a missing file reads as empty, so the older
            // content must be gone whether or not gbak made a new database.
            EXPECT_NE(conteudo, "antigo");
        }
    }
}

// A work name that would reach outside the work folder (a plan's unique id
// holding a path) is refused before any tool runs.
TEST_F(ProcessosBOFerramentasTest, AWorkNameHoldingAPathIsRefused) {
    const int32_t plano = dados.Plano(erp.Caminho(), [&](TPlanoBackup& p) {
        p.EmpresaID = empresa;
        // The unique id becomes part of the work names made for the execution, which is how a path
        // could get into them.
        p.UniqueID = "../../fora";
    });
    auto execucao = NovaExecucao(plano);
    TProcessosBO passos(&banco.Conexao());
    // Verification, backup and compression are each called on the same execution, since each must
    // refuse the name by itself without relying on a step before it.
    EXPECT_FALSE(passos.RealizaVerificacao(execucao.get()));
    EXPECT_EQ(passos.UltimoErro(), "Nome do arquivo de backup inválido: \"" + execucao->NomeBackup + "\".");
    EXPECT_FALSE(passos.RealizaBackup(execucao.get()));
    EXPECT_EQ(passos.UltimoErro(), "Nome do arquivo de backup inválido: \"" + execucao->NomeBackup + "\".");
    EXPECT_FALSE(passos.CompactaArquivo(execucao.get()));
    EXPECT_TRUE(Chamadas(registroGbak).empty());
    EXPECT_TRUE(Chamadas(registroGfix).empty());
    EXPECT_FALSE(fs::exists(pastaServidor / "fora")) << "nothing written outside the work folder";
}

// A refused work name is the one the text names: the gbak output's or the
// archive's for the zip, the backup's or the restored database's for the
// restore.
TEST_F(ProcessosBOFerramentasTest, ARefusedWorkNameIsTheOneTheTextNames) {
    // NomeArquivo is the archive in the zip cases and the restored database in the restore cases.
    // Each row has just one bad name, so the expected text shows which of the two was refused.
    struct Caso {
        const char* Nome;
        std::string NomeBackup, NomeArquivo;
        std::string Erro;
    };
    const std::vector<Caso> zip = {
        {"gbak output refused", "../BACKUP_7.FBK", "arquivo.qvx",
         "Nome do arquivo de backup inválido: \"../BACKUP_7.FBK\"."},
        {"archive refused", "BACKUP_7.FBK", "../arquivo.qvx",
         "Nome do arquivo de backup inválido: \"../arquivo.qvx\"."},
    };
    for (const auto& caso : zip) {
        SCOPED_TRACE(caso.Nome);
        auto execucao = NovaExecucao();
        // The names are replaced after the execution is made from a valid plan, so nothing but the
        // name can be the reason for the refusal.
        execucao->NomeBackup = caso.NomeBackup;
        execucao->NomeArquivo = caso.NomeArquivo;
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(passos.CompactaArquivo(execucao.get()));
        EXPECT_EQ(passos.UltimoErro(), caso.Erro);
    }
    const std::vector<Caso> restauracao = {
        {"backup refused", "../BACKUP_7.FBK", "RESTORE_TMP_7.FB",
         "Nome do arquivo de backup inválido: \"../BACKUP_7.FBK\"."},
        {"restored database refused", "BACKUP_7.FBK", "../RESTORE_TMP_7.FB",
         "Nome do arquivo de banco de dados restaurado inválido: \"../RESTORE_TMP_7.FB\"."},
    };
    for (const auto& caso : restauracao) {
        SCOPED_TRACE(caso.Nome);
        TExecucaoRestore restore;
        // A plan that exists, so that the restore does not end at the invalid plan's text instead
        // of the name's.
        restore.ID_Backup = planoErp;
        restore.NomeBackup = caso.NomeBackup;
        restore.NomeBanco = restore.NomeArquivo = caso.NomeArquivo;
        TProcessosBO passos(&banco.Conexao());
        EXPECT_FALSE(passos.RealizaRestore(&restore, {}, true));
        EXPECT_EQ(passos.UltimoErro(), caso.Erro);
    }
    // The record is not cleared during this test, so one check covers both restore cases: the
    // names were refused before gbak was started.
    EXPECT_TRUE(Chamadas(registroGbak).empty());
}

}  // namespace
}  // namespace tv::teste
