// The fake gbak and gfix of tests/programs print what the real Firebird 3
// tools print: each situation is played by the real tool on the local
// server and by the fake, through the runner, and the outputs must match.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Funcoes.h"
#include "support/BancoTeste.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"

namespace tv {
namespace {

using teste::BancoTeste;
using teste::LeArquivo;
using teste::ProgramaDeTeste;
using TAmbiente = std::vector<std::pair<std::string, std::string>>;

// What one run of a tool left behind: the runner's verdict and the text it captured, the two
// things the comparisons look at.
struct TSaida {
    bool Sucesso = false;
    std::string Texto;
};

// pEntrada / pSaida: open files handed to the tool as its standard input /
// output (-1: none).
TSaida Roda(const std::string& pPrograma, const std::vector<std::string>& pArgumentos, const TAmbiente& pAmbiente,
            int pEntrada = -1, int pSaida = -1) {
    TComando comando{{pPrograma}, pAmbiente};
    comando.DescritorEntrada = pEntrada;
    comando.DescritorSaida = pSaida;
    // The program is already the first element, so the tool's own arguments go after it.
    comando.Argumentos.insert(comando.Argumentos.end(), pArgumentos.begin(), pArgumentos.end());
    TSaida saida;
    // The callback appends because the text may arrive in several pieces; Texto is complete once
    // the call returns.
    saida.Sucesso = TFuncoes::get()->ExecComandoECapturaSaida(
        comando, [&](const std::string& pTexto) { saida.Texto += pTexto; });
    return saida;
}

// Sets a variable the way an environment does: an existing name gets the new value in place, a new
// one is appended. A plain push_back would leave two entries for one name, and which of them the
// tool saw would no longer be clear.
void Define(TAmbiente& pAmbiente, const std::pair<std::string, std::string>& pVariavel) {
    for (auto& variavel : pAmbiente)
        if (variavel.first == pVariavel.first) {
            variavel.second = pVariavel.second;
            return;
        }
    pAmbiente.push_back(pVariavel);
}

// Holds a small real database, the login for it and the extra variables meant for the fake alone.
// Googletest builds a new fixture for each test, so files and variables set in one do not reach
// the next.
class FerramentasFirebirdFalsasTest : public ::testing::Test {
protected:
    FerramentasFirebirdFalsasTest() {
        // The database the fakes describe: one table T (ID, NOME), one row.
        banco.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        banco.Executa("INSERT INTO T VALUES (1, 'a')");
        // The connection is closed before any tool runs, because gfix needs the database to itself
        // to validate or mend it.
        banco.Conexao().Close();
        const auto login = teste::LoginTeste();
        // Firebird's tools take the login from these variables when no user or password is on the
        // command line, which lets the real tool and the fake receive identical arguments.
        vLogin = {{"ISC_USER", login.User_Name}, {"ISC_PASSWORD", login.Password}};
    }

    // Ends with a slash, so callers append a file name directly.
    std::string Pasta() const { return std::filesystem::path(banco.Caminho()).parent_path().string() + "/"; }
    // The localhost prefix sends the tools through the server instead of opening the file
    // themselves, so the messages compared are those of the remote protocol.
    std::string Banco() const { return "localhost:" + banco.Caminho(); }

    // The real tool, then the fake told pSituacao, with the same arguments:
    // both outputs and results must be equal. pDepoisDoReal runs between
    // the two (to remove what the real one made).
    void Compara(const std::string& pFerramenta, const std::vector<std::string>& pArgumentos,
                 const std::string& pSituacao, const TAmbiente& pAmbiente = {},
                 const std::function<void()>& pDepoisDoReal = {}) {
        SCOPED_TRACE(pFerramenta + " " + pSituacao);
        TAmbiente real = vLogin;
        // The case's variables override the login, so a wrong password passed in pAmbiente
        // replaces the right one instead of standing beside it.
        for (const auto& variavel : pAmbiente) Define(real, variavel);
        const TSaida saidaReal = Roda("/usr/bin/" + pFerramenta, pArgumentos, real);
        if (pDepoisDoReal) pDepoisDoReal();
        // The fake starts from the same environment as the real tool, overrides included, and is
        // then told which situation to play.
        TAmbiente falso = real;
        std::string prefixo = pFerramenta == "gbak" ? "GBAK" : "GFIX";
        falso.push_back({"TIDEVAULT_FALSO_" + prefixo + "_SAIDA", pSituacao});
        // Read only now, after pDepoisDoReal, so that callback can still fill vAmbienteFalso with
        // something measured on the real run, such as the size of its backup.
        for (const auto& variavel : vAmbienteFalso) Define(falso, variavel);
        const TSaida saidaFalsa = Roda(ProgramaDeTeste(pFerramenta), pArgumentos, falso);
        EXPECT_EQ(saidaFalsa.Texto, saidaReal.Texto);
        EXPECT_EQ(saidaFalsa.Sucesso, saidaReal.Sucesso);
    }

    BancoTeste banco;
    TAmbiente vLogin;
    // Compara does not clear it: what one comparison sets is also given to the fake in later
    // comparisons of the same test.
    TAmbiente vAmbienteFalso;
};

TEST_F(FerramentasFirebirdFalsasTest, GoodBackupAndRestorePrintTheRealVerboseLines) {
    const std::string fbk = Pasta() + "copia.fbk";
    const std::string real = Pasta() + "real.fbk";
    const std::string restaurado = Pasta() + "restaurado.fdb";
    std::uintmax_t tamanho = 0;
    // The callback measures the real backup, tells the fake to make one of that size, and moves
    // the real one aside. The file found at fbk afterwards is therefore the fake's, and real.fbk
    // remains as input for the restore below.
    Compara("gbak", {"-b", "-v", Banco(), fbk}, "backup", {}, [&] {
        tamanho = std::filesystem::file_size(fbk);
        vAmbienteFalso = {{"TIDEVAULT_FALSO_GBAK_TAMANHO", std::to_string(tamanho)}};
        std::filesystem::rename(fbk, real);
    });
    EXPECT_EQ(std::filesystem::file_size(fbk), tamanho);

    // gbak -r without overwrite refuses a database that exists, and removing the real result also
    // means that the file checked next can only come from the fake.
    Compara("gbak", {"-r", "-v", "-FIX_FSS_M", "WIN1252", real, "localhost:" + restaurado}, "restore", {},
            [&] { std::filesystem::remove(restaurado); });
    EXPECT_TRUE(std::filesystem::exists(restaurado));
}

// gbak's "stdout" and "stdin" forms: the backup goes to its output (its
// lines to its error), and a restore reads the backup from its input.
TEST_F(FerramentasFirebirdFalsasTest, BackupToItsOutputAndRestoreFromItsInputPrintTheRealLines) {
    // O_CLOEXEC keeps the descriptor from leaking into the tools under its own number. Expecting 3
    // or more catches a failed open, which gives -1, and a file that landed on one of the standard
    // descriptors.
    const auto abre = [](const std::string& pCaminho, int pModo) {
        const int descritor = ::open(pCaminho.c_str(), pModo | O_CLOEXEC, 0600);
        EXPECT_GE(descritor, 3) << pCaminho;
        return descritor;
    };
    const std::string real = Pasta() + "real.fbk", falso = Pasta() + "falso.fbk";
    const std::vector<std::string> backup = {"-b", "-v", Banco(), "stdout"};
    int arquivo = abre(real, O_WRONLY | O_CREAT | O_EXCL);
    // The output descriptor takes the backup's bytes, so Texto holds just the verbose lines.
    const TSaida backupReal = Roda("/usr/bin/gbak", backup, vLogin, -1, arquivo);
    ::close(arquivo);
    const auto tamanho = std::filesystem::file_size(real);
    TAmbiente ambienteFalso = vLogin;
    ambienteFalso.insert(ambienteFalso.end(), {{"TIDEVAULT_FALSO_GBAK_SAIDA", "backup"},
                                               {"TIDEVAULT_FALSO_GBAK_TAMANHO", std::to_string(tamanho)}});
    arquivo = abre(falso, O_WRONLY | O_CREAT | O_EXCL);
    const TSaida backupFalso = Roda(teste::ProgramaDeTeste("gbak"), backup, ambienteFalso, -1, arquivo);
    ::close(arquivo);
    // Equality alone would also pass if both tools failed, so the real one is required to succeed,
    // with its text shown if it did not.
    EXPECT_TRUE(backupReal.Sucesso) << backupReal.Texto;
    EXPECT_EQ(backupFalso.Sucesso, backupReal.Sucesso);
    EXPECT_EQ(backupFalso.Texto, backupReal.Texto);
    EXPECT_EQ(std::filesystem::file_size(falso), tamanho);

    const std::string restaurado = Pasta() + "restaurado.fdb";
    const std::vector<std::string> restore = {"-r", "-v", "-FIX_FSS_M", "WIN1252", "stdin", "localhost:" + restaurado};
    arquivo = abre(real, O_RDONLY);
    const TSaida restoreReal = Roda("/usr/bin/gbak", restore, vLogin, arquivo);
    ::close(arquivo);
    EXPECT_TRUE(restoreReal.Sucesso) << restoreReal.Texto;
    std::filesystem::remove(restaurado);
    // Replaces the situation "backup" left from the first half; the size variable stays in the
    // environment.
    Define(ambienteFalso, {"TIDEVAULT_FALSO_GBAK_SAIDA", "restore"});
    // Opened again rather than reused: a file's read position is shared with the process that
    // inherits it, so the old descriptor would start where the real gbak stopped.
    arquivo = abre(real, O_RDONLY);
    const TSaida restoreFalso = Roda(teste::ProgramaDeTeste("gbak"), restore, ambienteFalso, arquivo);
    ::close(arquivo);
    EXPECT_EQ(restoreFalso.Sucesso, restoreReal.Sucesso);
    EXPECT_EQ(restoreFalso.Texto, restoreReal.Texto);
    // Compared as a plain boolean, so a mismatch does not print two binary files.
    EXPECT_TRUE(LeArquivo(restaurado) == LeArquivo(real)) << "the fake's database holds what it read";
}

TEST_F(FerramentasFirebirdFalsasTest, FailuresPrintTheRealErrorTexts) {
    const std::string ausente = "localhost:" + Pasta() + "nao-existe.fdb";
    // Through Define this replaces the password for the real tool and the fake alike; the user
    // name stays valid.
    const TAmbiente senhaErrada = {{"ISC_PASSWORD", "nao-e-a-senha"}};
    Compara("gbak", {"-b", "-v", ausente, Pasta() + "x.fbk"}, "banco_ausente");
    // The backup to its output: the error lines go to its error, captured as well.
    Compara("gbak", {"-b", "-v", ausente, "stdout"}, "banco_ausente");
    Compara("gbak", {"-r", "-v", "-FIX_FSS_M", "WIN1252", Pasta() + "nao-existe.fbk", "localhost:" + Pasta() + "y.fdb"},
            "backup_ausente");
    Compara("gbak", {"-b", "-v", Banco(), Pasta() + "x.fbk"}, "login_invalido", senhaErrada);
    Compara("gfix", {"-mend", "-full", "-ignore", ausente}, "banco_ausente");
    // A copy of the database whose header is broken, that the server may read.
    const std::string cabecalho = Pasta() + "cabecalho.fdb";
    std::string conteudo = LeArquivo(banco.Caminho());
    // Makes sure there are more than 20 bytes, so the replacement below overwrites the start of
    // the header and leaves the file's length unchanged.
    ASSERT_GT(conteudo.size(), 20u);
    conteudo.replace(0, 20, std::string(20, '\xde'));
    teste::EscreveArquivo(cabecalho, conteudo);
    const passwd* servidor = ::getpwnam("firebird");
    ASSERT_TRUE(servidor);
    // The server opens the file under its own account, hence the change of owner. Giving a file to
    // another user needs privileges, so this test stops here when run as an ordinary user.
    ASSERT_EQ(::chown(cabecalho.c_str(), servidor->pw_uid, servidor->pw_gid), 0);
    Compara("gbak", {"-b", "-v", "localhost:" + cabecalho, Pasta() + "x.fbk"}, "cabecalho_corrompido");
    Compara("gfix", {"-v", "-full", Banco()}, "login_invalido", senhaErrada);
    Compara("gfix", {"-v", "-full", Banco()}, "ok");
    Compara("gfix", {"-mend", "-full", "-ignore", Banco()}, "ok");
}

TEST_F(FerramentasFirebirdFalsasTest, FakesDoWhatTheirEnvironmentTells) {
    teste::PastaTemporaria pasta;
    const std::string registro = pasta / "registro.txt";
    const std::vector<std::string> backup = {"-b", "-v", "localhost:/srv/erp.fdb", pasta / "erp.fbk"};
    // The situations are played in order, one per run, and the last one repeats: the first run
    // fails as corrupt, the second and third are good backups.
    const TAmbiente sequencia = {{"TIDEVAULT_FALSO_GBAK_SAIDA", "banco_corrompido,backup"},
                                 {"TIDEVAULT_FALSO_GBAK_REGISTRO", registro},
                                 {"ISC_USER", "SYSDBA"}};
    const TSaida primeira = Roda(ProgramaDeTeste("gbak"), backup, sequencia);
    EXPECT_FALSE(primeira.Sucesso);
    EXPECT_NE(primeira.Texto.find("gbak: ERROR:database file appears corrupt (/srv/erp.fdb)\n"), std::string::npos);
    EXPECT_TRUE(Roda(ProgramaDeTeste("gbak"), backup, sequencia).Sucesso);
    EXPECT_TRUE(Roda(ProgramaDeTeste("gbak"), backup, sequencia).Sucesso);
    // Each run adds its arguments one per line, then the user and password, then a separator.
    // ISC_PASSWORD is not set in this sequence, so it is recorded as a dash.
    std::string esperado;
    for (int i = 0; i < 3; ++i) {
        for (const auto& argumento : backup) esperado += "arg:" + argumento + "\n";
        esperado += "ISC_USER:SYSDBA\nISC_PASSWORD:-\n--\n";
    }
    EXPECT_EQ(LeArquivo(registro), esperado);

    TResultadoExecucao resultado;
    // The fake dies by signal 9 instead of exiting, and the runner must report that ending as
    // Sinal rather than as an exit code.
    const TComando morre{{ProgramaDeTeste("gfix"), "-v", "-full", "/srv/erp.fdb"}, {{"TIDEVAULT_FALSO_GFIX_SINAL", "9"}}};
    EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(morre, {}, {}, {}, &resultado));
    EXPECT_EQ(resultado.Fim, TFimExecucao::Sinal);
    const TComando codigo{{ProgramaDeTeste("gfix"), "-v", "-full", "/srv/erp.fdb"},
                          {{"TIDEVAULT_FALSO_GFIX_SAIDA", "erros_validacao"}, {"TIDEVAULT_FALSO_GFIX_CODIGO", "4"}}};
    EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(codigo, {}, {}, {}, &resultado));
    EXPECT_EQ(resultado.Codigo, 4);
}

TEST_F(FerramentasFirebirdFalsasTest, LastFiveLinesOfEachFailureCarryTheWordsTheBackupStepsLookFor) {
    // As the real tools print them through the remote protocol, the words
    // of each failure ("corrupt" and "error", or "open" and "error") stand
    // within its last five lines; the fakes keep that layout unless told to
    // place the failure elsewhere (TIDEVAULT_FALSO_GBAK_POSICAO_ERRO).
    struct Caso {
        std::string ferramenta, situacao;
        std::vector<std::string> argumentos;
        // The two verdicts expected from the last lines. Both are false for login_invalido, a
        // failure that must not be taken for a corrupt or an unreachable database.
        bool corrompido, indisponivel;
    };
    const std::vector<Caso> casos = {
        {"gbak", "banco_corrompido", {"-b", "-v", "localhost:/srv/erp.fdb", "/srv/erp.fbk"}, true, false},
        {"gbak", "banco_ausente", {"-b", "-v", "localhost:/srv/erp.fdb", "/srv/erp.fbk"}, false, true},
        {"gbak", "sem_permissao", {"-b", "-v", "localhost:/srv/erp.fdb", "/srv/erp.fbk"}, false, true},
        {"gbak", "sem_permissao", {"-b", "-v", "localhost:/srv/erp.fdb", "stdout"}, false, true},
        {"gbak", "banco_corrompido", {"-b", "-v", "localhost:/srv/erp.fdb", "stdout"}, true, false},
        {"gbak", "backup_ausente", {"-r", "-v", "/srv/erp.fbk", "localhost:/srv/r.fdb"}, false, true},
        {"gbak", "login_invalido", {"-b", "-v", "localhost:/srv/erp.fdb", "/srv/erp.fbk"}, false, false},
        {"gfix", "banco_ausente", {"-mend", "-full", "-ignore", "/srv/erp.fdb"}, false, true},
        {"gfix", "sem_permissao", {"-mend", "-full", "-ignore", "/srv/erp.fdb"}, false, true},
    };
    teste::PastaTemporaria pasta;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ferramenta + " " + caso.situacao);
        TComando comando{{ProgramaDeTeste(caso.ferramenta)},
                         {{"TIDEVAULT_FALSO_" + std::string(caso.ferramenta == "gbak" ? "GBAK" : "GFIX") + "_SAIDA",
                           caso.situacao}}};
        comando.Argumentos.insert(comando.Argumentos.end(), caso.argumentos.begin(), caso.argumentos.end());
        // Here the output goes to a file instead of a callback, so that its tail can be read back.
        EXPECT_FALSE(TFuncoes::get()->ExecComandoECapturaSaida(comando, {}, pasta / "saida.tmp"));
        const std::string linhas = TFuncoes::RetornaUltimasLinhasArquivo(pasta / "saida.tmp", 5);
        // The search is case-sensitive, so the words count only in lower case. Each verdict needs
        // "error" plus its own word, and comparing with the expected boolean also fails when a
        // word appears in a case that should not have it.
        const bool erro = linhas.find("error") != std::string::npos;
        EXPECT_EQ(erro && linhas.find("corrupt") != std::string::npos, caso.corrompido) << linhas;
        EXPECT_EQ(erro && linhas.find("open") != std::string::npos, caso.indisponivel) << linhas;
    }
}

}  // namespace
}  // namespace tv
