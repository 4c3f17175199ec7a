/*
 * Builds a throw-away installation of the service, runs the real program in it as a child process
 * and checks what it leaves behind. The constructor lays out the folder, the settings store, the
 * databases and a fake cloud, and keeps the archive key, the ERP row counts and the earlier copies
 * for later comparison. Starting forks the program; vPid and vCodigo then carry the child's state
 * between the methods that signal it, poll it and collect its exit code. Log, runs and activities
 * are read afresh at each call, so waiting for them is plain polling. Destruction kills the child
 * first, then whatever still bears the installation's marker.
 */
#include "e2e/InstalacaoServico.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/ConteudoRegistro.h"
#include "platform/DateTime.h"
#include "platform/ProcessosDoSistema.h"
#include "platform/Relogio.h"
#include "platform/RegistroArquivo.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"
#include "service/bo/CifraArquivoBackup.h"
#include "service/bo/ExtratorZip.h"
#include "foundation/Criptografia.h"
#include "support/ChaveCriptografiaPadrao.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"
#include "support/RegistroTeste.h"

// POSIX leaves this declaration to the program that uses it; no standard header has to provide it.
extern char** environ;

namespace tv::teste::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* Definicoes = "SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault\\Definicoes";
// AmbientePrograma sets this variable and ProcessosMarcados searches for it, so both must use the
// same name.
constexpr const char* VariavelMarca = "TIDEVAULT_TESTE_INSTALACAO";
const std::string UsuarioNuvem = "conta-e2e";

// Keeps the low 8 bits of each draw, so every byte value from 0 to 255 can occur.
std::vector<uint8_t> BytesAleatorios(size_t pQuantos) {
    std::random_device origem;
    std::vector<uint8_t> bytes(pQuantos);
    for (auto& b : bytes) b = static_cast<uint8_t>(origem());
    return bytes;
}

// Throws when the default is missing, so that the set-up stops with the setting's name instead of
// going on with an empty value.
std::string TextoDefinicao(const TConteudoRegistro& pConteudo, const char* pNome) {
    const TValorRegistro* valor = pConteudo.Valor(Definicoes, pNome);
    if (!valor) throw std::runtime_error(std::string("definição ausente nos padrões: ") + pNome);
    return valor->Texto;
}

// The environment of the process, as "NAME=value", with pExtras on top.
std::vector<std::string> AmbienteComExtras(const std::vector<std::pair<std::string, std::string>>& pExtras) {
    std::vector<std::string> ambiente;
    for (char** v = environ; v && *v; ++v) {
        const std::string item = *v;
        const std::string nome = item.substr(0, item.find('='));
        // An inherited variable that pExtras also sets is left out here, or the program would
        // receive the name twice and might read the old value.
        if (std::none_of(pExtras.begin(), pExtras.end(), [&](const auto& e) { return e.first == nome; }))
            ambiente.push_back(item);
    }
    for (const auto& [nome, valor] : pExtras) ambiente.push_back(nome + "=" + valor);
    return ambiente;
}

// Polls pCondicao until it holds or the time is up. The condition is tested before the clock, so a
// limit of 0 still gives one test, and there is always a last test after the last sleep. With a
// limit of 250 ms and steps of 100 ms the tests come at about 0, 100, 200 and 300 ms, so a wait
// may overrun by a step and by the time the condition itself takes.
bool Aguarda(const std::function<bool()>& pCondicao, std::chrono::milliseconds pLimite,
             std::chrono::milliseconds pPasso = 100ms) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto fim = std::chrono::steady_clock::now() + pLimite;
    for (;;) {
        if (pCondicao()) return true;
        if (std::chrono::steady_clock::now() >= fim) return false;
        std::this_thread::sleep_for(pPasso);
    }
}

}  // namespace

// True when no run is still in progress: each has either ended or has a time set for another
// attempt. An empty list gives false, so a wait on this condition does not end before the first
// run is recorded.
bool FinaisOuEmNovaTentativa(const std::vector<Execucao>& pExecucoes) {
    return !pExecucoes.empty() && std::all_of(pExecucoes.begin(), pExecucoes.end(), [](const Execucao& e) {
        return e.Status == StatusConcluido || e.Status == StatusErro ||
               ((e.Status == StatusAdicionado || e.Status == StatusFilaTransferencia) && !e.HoraTentativa.empty());
    });
}

// Removes the lines that begin with "PARADIV=", so that a change in that entry alone does not make
// two row counts differ. The rfind at position 0 looks at the start only; the same text further on
// in a line does not match.
std::vector<std::string> SemTabelaDeStatus(std::vector<std::string> pLinhas) {
    std::erase_if(pLinhas, [](const std::string& l) { return l.rfind("PARADIV=", 0) == 0; });
    return pLinhas;
}

// Returns pAmbiente with pMais on top, one entry a name: {A=1, B=2} with {B=3} gives {A=1, B=3}.
// If pMais repeats a name, its last value stays.
std::vector<std::pair<std::string, std::string>> Com(std::vector<std::pair<std::string, std::string>> pAmbiente,
                                                     const std::vector<std::pair<std::string, std::string>>& pMais) {
    for (const auto& item : pMais) {
        std::erase_if(pAmbiente, [&](const auto& a) { return a.first == item.first; });
        pAmbiente.push_back(item);
    }
    return pAmbiente;
}

// Only the test copy of the program knows these variables; the one that ships does not contain
// their names.
std::vector<std::pair<std::string, std::string>> AmbienteRapido() {
    return {{"TIDEVAULT_TESTE_PERIODO_TRANSFERENCIA_MS", "2000"},
            {"TIDEVAULT_TESTE_PERIODO_STATUS_MS", "2000"},
            {"TIDEVAULT_TESTE_ACELERA_ESPERAS", "60"},
            {"TIDEVAULT_TESTE_TEMPO_LIMITE_NUVEM_MS", "3000"}};
}

// The folder's path serves as the marker, which keeps the processes of two installations apart.
// Members are initialised in the order of their declaration, so vPasta has to be declared before
// vMarca.
InstalacaoServico::InstalacaoServico(OpcoesInstalacao pOpcoes)
    : vOpcoes(std::move(pOpcoes)), vMarca(vPasta.Caminho()) {
    InstalaChaveCriptografiaPadrao();
    // Root's and closed to writes of others, as an installation's folder:
    // the work folder in it is used only so.
    fs::permissions(vPasta.Caminho(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    // The copy must have exactly this name: under another one the program ends with a
    // configuration error, and Log() looks for files named after it.
    vPrograma = vPasta / "ServicoVandoroTidevault";
    fs::copy_file(TIDEVAULT_PROGRAMA_E2E, vPrograma);
    for (const char* pasta : {"log", "Banco"}) {
        fs::create_directories(vPasta / pasta);
        fs::permissions(vPasta / pasta, fs::perms::all);
    }
    // The work folder as the installation scripts make it: the service uses
    // an existing one only when nobody but the server's group may write in it.
    PastaCompartilhadaComServidor(vPasta / "TMP");

    // The settings store: the installation defaults and an archive key of
    // its own, as the setup step writes them.
    vRegistro = vPasta / "registry.json";
    // Kept beyond the merge because the fake cloud below must accept the same OAuth client that
    // the program finds in its settings.
    const TConteudoRegistro padroes = TRegistroArquivo(CaminhoPadroesRegistro()).Le();
    TRegistroArquivo(vRegistro).MesclaAusentes(padroes);
    // The key stays in the object as well as in the settings store: the checks need it to decrypt
    // what the program sent to the cloud.
    vChaveArquivo = BytesAleatorios(16);
    TRegistroArquivo(vRegistro).Altera([&](TConteudoRegistro& pConteudo) {
        pConteudo.GravaValor(Definicoes, "ChaveArquivoBackup",
                             TValorRegistro::DeTexto(Hexadecimal(vChaveArquivo.data(), vChaveArquivo.size())));
        return true;
    });

    if (vOpcoes.BancoServicoVazio)
        vBancoServico = std::make_unique<BancoTeste>();
    else
        vBancoServico = std::make_unique<BancoServico>();
    // Points the settings store at this installation's database, so it has to come after the
    // choice above and before any start.
    configuracao::RegistraBancoServico(LoginTeste(vBancoServico->Caminho()), vRegistro);

    configuracao::PreencheErpExemplo(vErp.Conexao(), vOpcoes.LinhasErp);
    vErp.Conexao().Close();
    {
        // These counts are the reference for VerificaNadaPerdido, so they are taken after the
        // example rows are in and before the program can run.
        auto erp = ConexaoErp();
        vLinhasErp = configuracao::ContaLinhas(*erp);
    }

    // The cloud: the OAuth client of the settings, the company's account,
    // its storage plan, and two copies stored there before.
    vNuvem = std::make_unique<ServidorNuvemFalso>(vPasta / "nuvem");
    vNuvem->DefineCliente(TextoDefinicao(padroes, "ClienteOAuthQVXCloud"),
                          TextoDefinicao(padroes, "SegredoOAuthQVXCloud"));
    // The same password goes to the cloud account and to the company's record below; the two must
    // agree for the program to log in. The temporary vector lives until the end of this statement,
    // so its data() is valid during the call.
    const std::string senhaNuvem = Hexadecimal(BytesAleatorios(12).data(), 12);
    vNuvem->AdicionaConta(UsuarioNuvem, senhaNuvem);
    vNuvem->AdicionaEmpresa(vCnpj);
    vNuvem->DefinePlano(vCnpj, {{"ativo", true},
                                {"codigoSac", 1},
                                {"descricao", "Plano de teste"},
                                {"id", 1},
                                {"tamanho", 1024.0}});

    // A new database gets its tables from the program's own update, so no company or plan can be
    // stored in it here. vCopiasAnteriores then stays empty too, and the later check of those
    // copies has nothing to go through.
    if (!vOpcoes.BancoServicoVazio) {
        auto servico = ConexaoServico();
        configuracao::TContaNuvem conta;
        conta.Url = vNuvem->Url();
        conta.Cnpj = vCnpj;
        conta.NomeEmpresa = "Empresa de Teste";
        conta.Usuario = UsuarioNuvem;
        conta.Senha = senhaNuvem;
        vEmpresa = configuracao::GravaEmpresa(*servico, conta);
        configuracao::GravaConfiguracao(*servico, "ENVIAEMAILNOTIFICACAO", "0");
        configuracao::GravaConfiguracao(*servico, "ENVIAEMAILSUCESSO", "0");
        vConfiguracaoPlano.Descricao = "Plano de teste";
        vConfiguracaoPlano.UniqueID = "plano-e2e";
        vConfiguracaoPlano.Origem = LoginTeste(vErp.Caminho());
        vConfiguracaoPlano.Manter = TQuantidadeBackups::qbTodos;
        // Runs after the defaults and before the save, so a test can replace any of them. The
        // copies below take their UniqueID from the adjusted plan.
        if (vOpcoes.AjustaPlano) vOpcoes.AjustaPlano(vConfiguracaoPlano);
        vPlano = configuracao::GravaPlano(*servico, vEmpresa, vConfiguracaoPlano).ID;
        for (int i = 1; i <= 2; ++i) {
            const std::string nome = "COPIA_ANTERIOR_" + std::to_string(i) + ".qvx";
            const std::string conteudo = "copia anterior " + std::to_string(i);
            // The file goes in before its record, because the record's MD5 is asked of the stored
            // file.
            vNuvem->AdicionaArquivo(vCnpj, nome, conteudo);
            vNuvem->AdicionaBackup(vCnpj, {{"nomeArquivo", nome},
                                           {"md5", vNuvem->Md5Arquivo(vCnpj, nome)},
                                           {"uniqueID", vConfiguracaoPlano.UniqueID},
                                           {"data", "2024-01-0" + std::to_string(i) + " 02:00:00"}});
            vCopiasAnteriores.push_back(nome);
        }
    }
    // Without an INI file the program takes the start for a first one and ends with code 78.
    configuracao::EscreveIniSeAusente(Pasta());
    // The test holds no connection open: one broken by a restart of the
    // server would fail the drop at the end.
    vBancoServico->Conexao().Close();
}

InstalacaoServico::~InstalacaoServico() {
    // Once vCodigo is set the child has been reaped and its pid may belong to another process, so
    // it must not be signalled any more.
    if (vPid > 0 && !vCodigo) {
        ::kill(vPid, SIGKILL);
        AguardaFim(10s);
    }
    // Catches what the child left running and the copies a test started by itself with the same
    // environment.
    EncerraProcessosMarcados();
}

std::unique_ptr<TSQLConnection> InstalacaoServico::ConexaoServico() const { return vBancoServico->NovaConexao(); }

std::unique_ptr<TSQLConnection> InstalacaoServico::ConexaoErp() const { return vErp.NovaConexao(); }

void InstalacaoServico::Configura(const std::string& pNome, const std::string& pValor) {
    auto servico = ConexaoServico();
    configuracao::GravaConfiguracao(*servico, pNome, pValor);
}

// Sets the plan's time to the current minute, so that the program's first tick finds it due. Call
// it just before the start, or the margin is used up.
void InstalacaoServico::AgendaParaEsteMinuto() {
    // The first schedule tick comes 5 s after the start, which takes a
    // second or two: 15 s of margin.
    if (DecodeDateTime(Now()).Segundo > 45) {
        const auto agora = std::chrono::system_clock::now();
        // At second 50 this gives the next full minute plus half a second, about 10.5 s away. The
        // half second makes sure that the Now() read below already falls in the new minute.
        const auto minuto = std::chrono::floor<std::chrono::minutes>(agora) + 1min + 500ms;
        std::this_thread::sleep_until(minuto);
    }
    vConfiguracaoPlano.Horarios = {FormatDateTime("hh:nn", Now())};
    auto servico = ConexaoServico();
    vPlano = configuracao::GravaPlano(*servico, vEmpresa, vConfiguracaoPlano).ID;
}

// Starts the program with its folder as the working directory. Everything that allocates memory is
// prepared before the fork. It may be called again after the program ended: the output is then
// added to the same file.
void InstalacaoServico::Inicia(const std::vector<std::pair<std::string, std::string>>& pAmbiente,
                               std::optional<rlim_t> pLimiteArquivo) {
    // The installation's own variables go on top, so pAmbiente cannot point the program at another
    // settings store or remove the marker.
    const auto extras = Com(pAmbiente, AmbientePrograma());
    const std::vector<std::string> ambiente = AmbienteComExtras(extras);
    // The pointers lead into the strings of ambiente, which must neither change nor go away before
    // the execve. The null pointer at the end is how execve finds the end of the list.
    std::vector<char*> envp;
    for (const auto& item : ambiente) envp.push_back(const_cast<char*>(item.c_str()));
    envp.push_back(nullptr);
    const std::string saida = vPasta / "saida.txt";
    char* argv[] = {const_cast<char*>(vPrograma.c_str()), nullptr};
    // O_CLOEXEC closes this descriptor at the exec, while the copies made by dup2 do not inherit
    // the flag and stay open as the program's output.
    const int descritor = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descritor < 0) throw std::runtime_error("saida.txt");
    rlimit limite{};
    if (pLimiteArquivo) limite = {*pLimiteArquivo, *pLimiteArquivo};
    const std::string pasta = Pasta();

    // Forgets the exit code of an earlier run; otherwise AguardaFim would return it at once for
    // the new process.
    vCodigo.reset();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(descritor, STDOUT_FILENO);
        ::dup2(descritor, STDERR_FILENO);
        // An ignored signal stays ignored across execve. A write beyond the limit then fails with
        // EFBIG, which the program can handle, instead of killing it by SIGXFSZ.
        if (pLimiteArquivo) {
            ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limite);
        }
        // _exit leaves the buffers and exit handlers copied from the test process alone. Codes 126
        // and 127 tell a failed chdir or exec from the program's own codes.
        if (::chdir(pasta.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(descritor);
    if (pid < 0) throw std::runtime_error("fork");
    vPid = pid;
}

// Also for tests that start the program without Inicia. Children of the program inherit the
// marker, unless it gives them another environment, and so are found as well.
std::vector<std::pair<std::string, std::string>> InstalacaoServico::AmbientePrograma() const {
    return {{TRegistroArquivo::VariavelCaminho, vRegistro}, {VariavelMarca, vMarca}};
}

// Not const, because a look with no waiting time also collects the exit code if the process has
// just ended.
bool InstalacaoServico::Rodando() {
    if (vPid <= 0 || vCodigo) return false;
    return !AguardaFim(0ms);
}

void InstalacaoServico::Sinaliza(int pSinal) {
    if (vPid > 0 && !vCodigo) ::kill(vPid, pSinal);
}

// Gives the exit code, or nothing while the process still runs or if none was started. The result
// is kept in vCodigo because a child can be reaped only once; later calls answer from there.
std::optional<int> InstalacaoServico::AguardaFim(std::chrono::milliseconds pLimite) {
    if (vCodigo) return vCodigo;
    if (vPid <= 0) return std::nullopt;
    if (!AguardaFimDoProcesso(vPid, pLimite)) return std::nullopt;
    int estado = 0;
    if (::waitpid(vPid, &estado, 0) != vPid) return std::nullopt;
    // An exit with 78 gives 78, a death by SIGKILL gives -9. Exit codes run from 0 to 255, so a
    // negative value always means a signal.
    vCodigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -WTERMSIG(estado);
    return vCodigo;
}

// Joins the log files in the order of their names, which end in year, month and day, so a test
// that runs past midnight reads both days in sequence. The prefix is compared with its case, so
// the log of a copy under another name is left out.
std::string InstalacaoServico::Log() const {
    std::vector<fs::path> arquivos;
    // With an error code the opening of a missing folder gives an empty list instead of an
    // exception.
    std::error_code erro;
    for (const auto& entrada : fs::directory_iterator(vPasta / "log", erro))
        if (entrada.path().extension() == ".txt" &&
            entrada.path().filename().string().rfind("LogServicoVandoroTidevault", 0) == 0)
            arquivos.push_back(entrada.path());
    std::sort(arquivos.begin(), arquivos.end());
    std::string texto;
    for (const auto& arquivo : arquivos) texto += LeArquivo(arquivo.string());
    return texto;
}

// Splits at CR LF only; a lone CR or LF stays inside its line, where VerificaNadaPerdido can find
// it. "a\r\nb\r\n" gives "a" and "b", with no empty line at the end, and a last line without its
// ending is still returned.
std::vector<std::string> InstalacaoServico::LinhasLog() const {
    const std::string texto = Log();
    std::vector<std::string> linhas;
    for (size_t inicio = 0; inicio < texto.size();) {
        size_t fim = texto.find("\r\n", inicio);
        if (fim == std::string::npos) fim = texto.size();
        linhas.push_back(texto.substr(inicio, fim - inicio));
        inicio = fim + 2;
    }
    return linhas;
}

// Ends early when the program is no longer running. For a program not started by Inicia that is at
// once, so such a test has to poll Log() itself.
bool InstalacaoServico::AguardaNoLog(const std::string& pTrecho, std::chrono::milliseconds pLimite) {
    // A program that ended writes no more.
    Aguarda([&] { return Log().find(pTrecho) != std::string::npos || !Rodando(); }, pLimite);
    // Read again because the program may write the text and end between the two halves of the
    // condition above; the wait then stops on the end although the text is there.
    return Log().find(pTrecho) != std::string::npos;
}

std::string InstalacaoServico::Saida() const { return LeArquivo(vPasta / "saida.txt"); }

// Opens a connection of its own at each call, so it sees what the program has committed up to now.
std::vector<Execucao> InstalacaoServico::Execucoes() const {
    auto conexao = ConexaoServico();
    TSQLQuery qry(conexao.get());
    // The columns stand in the order of the fields of Execucao, which is filled by position below.
    // COALESCE turns a null into 0 or an empty text, so an empty HoraTentativa means that no new
    // attempt is set.
    qry.SetSQL(
        "SELECT ID, STATUS, COALESCE(STATUS_TRANSF, 0), COALESCE(TENTATIVA, 0), COALESCE(HORATENTATIVA, ''), "
        "COALESCE(NOMEARQUIVO, ''), COALESCE(MD5, ''), COALESCE(OBSERVACAO, '') FROM BACKUPS_EXECUCAO ORDER BY ID");
    qry.Open();
    std::vector<Execucao> execucoes;
    for (; !qry.Eof(); qry.Next())
        execucoes.push_back({qry.Fields(0).AsInteger(), qry.Fields(1).AsInteger(), qry.Fields(2).AsInteger(),
                             qry.Fields(3).AsInteger(), Apara(qry.Fields(4).AsString()), Apara(qry.Fields(5).AsString()),
                             Apara(qry.Fields(6).AsString()), qry.Fields(7).AsString()});
    return execucoes;
}

// The whole table is read again over a new connection at each step. An exception from a read is
// not caught and ends the wait.
bool InstalacaoServico::AguardaExecucoes(const std::function<bool(const std::vector<Execucao>&)>& pCondicao,
                                         std::chrono::milliseconds pLimite, std::chrono::milliseconds pPasso) const {
    return Aguarda([&] { return pCondicao(Execucoes()); }, pLimite, pPasso);
}

// Lists only the rows of this installation's plan, each as "action|remark".
std::vector<std::string> InstalacaoServico::Atividades() const {
    auto conexao = ConexaoServico();
    TSQLQuery qry(conexao.get());
    qry.SetSQL("SELECT ACAO, COALESCE(OBSERVACAO, '') FROM ATIVIDADES WHERE ID_BACKUP = :PLANO ORDER BY ID");
    qry.ParamByName("PLANO").AsInteger(vPlano);
    qry.Open();
    std::vector<std::string> atividades;
    for (; !qry.Eof(); qry.Next()) atividades.push_back(qry.Fields(0).AsString() + "|" + qry.Fields(1).AsString());
    return atividades;
}

// Turns on the two notifications that the constructor had turned off. An empty pArquivoCA means a
// server without SSL. Each call adds a recipient and leaves the earlier ones in place.
void InstalacaoServico::ConfiguraEmail(int pPorta, const std::string& pUsuario, const std::string& pSenha,
                                       const std::string& pArquivoCA, const std::string& pDestinatario) {
    auto servico = ConexaoServico();
    for (const auto& [nome, valor] : std::vector<std::pair<std::string, std::string>>{
             {"EMAIL_SERVIDORSMTP", "127.0.0.1"},
             {"EMAIL_PORTA", std::to_string(pPorta)},
             {"EMAIL_USUARIO", pUsuario},
             {"EMAIL_SENHA", TCriptografia::get().encriptaString(pSenha, 20)},
             {"EMAIL_EMAILREMENTE", "vault@teste.local"},
             {"EMAIL_CRIPTOGRAFIASSL", pArquivoCA.empty() ? "0" : "1"},
             {"ENVIAEMAILSUCESSO", "1"},
             {"ENVIAEMAILNOTIFICACAO", "1"}})
        configuracao::GravaConfiguracao(*servico, nome, valor);
    TSQLQuery qry(servico.get());
    qry.SetSQL("INSERT INTO EMAILS_NOTIFICACAO (NOME, EMAIL) VALUES ('Operador', :EMAIL)");
    qry.ParamByName("EMAIL").AsString(pDestinatario);
    qry.ExecSQL();
    // The CA file belongs to the settings store, unlike the other mail settings, which are rows of
    // the service database.
    TRegistroArquivo(vRegistro).Altera([&](TConteudoRegistro& pConteudo) {
        pConteudo.GravaValor(Definicoes, "ArquivoCAEmail", TValorRegistro::DeTexto(pArquivoCA));
        return true;
    });
}

// Finds the name under which a copy is stored: the given one, or the same without its last
// extension, so "A.B.qvx" may be found as "A.B". An empty MD5 is taken as not stored, and an empty
// result means neither name is there.
std::string InstalacaoServico::ArquivoNaNuvem(const std::string& pNome) const {
    if (!vNuvem->Md5Arquivo(vCnpj, pNome).empty()) return pNome;
    const std::string radical = fs::path(pNome).stem().string();
    return vNuvem->Md5Arquivo(vCnpj, radical).empty() ? "" : radical;
}

// Proves that a copy can be used: decrypts it, unpacks it, restores it with gbak and returns the
// row counts of the restored database, to be compared with those of the source. A failed restore
// throws with gbak's output.
std::vector<std::string> InstalacaoServico::RestauraDaNuvem(const std::string& pNome) const {
    const TCifraArquivoBackup cifra(*TCifraArquivoBackup::ChaveDeTexto(
        Hexadecimal(vChaveArquivo.data(), vChaveArquivo.size())));
    // The restore goes through the server at localhost, which creates the database file itself, so
    // the folder must be one that the server can reach.
    PastaTemporaria pasta(true, PastaDosBancosTeste());
    cifra.Decifra(vNuvem->CaminhoArquivo(vCnpj, ArquivoNaNuvem(pNome)), pasta / "arquivo.zip");
    const auto arquivos = TExtratorZip().Extrai(pasta / "arquivo.zip", pasta.Caminho());
    if (arquivos.size() != 1) throw std::runtime_error("the archive holds " + std::to_string(arquivos.size()) + " files");
    const TParametrosConexao login = LoginTeste(pasta / "RESTAURADO.FDB");
    // User and password go in Firebird's own environment variables and so do not appear among the
    // command's arguments.
    const auto gbak = ExecutaPrograma({"/usr/bin/gbak", "-c", pasta / arquivos[0], "localhost:" + login.Database},
                                      {{"ISC_USER", login.User_Name}, {"ISC_PASSWORD", login.Password}});
    if (gbak.Codigo != 0) throw std::runtime_error("gbak -c: " + gbak.Saida);
    TSQLConnection restaurado(login);
    restaurado.Open();
    auto linhas = configuracao::ContaLinhas(restaurado);
    // Dropped through the open connection, so that the server removes its own file before the
    // temporary folder goes away.
    restaurado.DropDatabase();
    return linhas;
}

// Finds processes by the environment they were started with, which Linux shows in /proc as entries
// that end in a null byte. Whole entries are compared, so a marker ending in "/a" does not match
// one ending in "/ab". A process that has ended meanwhile, or cannot be read, gives no entries and
// is passed over.
std::vector<pid_t> InstalacaoServico::ProcessosMarcados() const {
    const std::string marca = std::string(VariavelMarca) + "=" + vMarca;
    std::vector<pid_t> pids;
    for (const auto& processo : ListaProcessos()) {
        std::ifstream arquivo("/proc/" + std::to_string(processo.Pid) + "/environ", std::ios::binary);
        const std::string ambiente((std::istreambuf_iterator<char>(arquivo)), {});
        std::stringstream itens(ambiente);
        for (std::string item; std::getline(itens, item, '\0');)
            if (item == marca) {
                pids.push_back(processo.Pid);
                break;
            }
    }
    return pids;
}

void InstalacaoServico::EncerraProcessosMarcados() {
    for (const pid_t pid : ProcessosMarcados()) ::kill(pid, SIGKILL);
    // SIGKILL takes effect a little later, so this waits until the processes are gone, for 10 s at
    // most.
    Aguarda([&] { return ProcessosMarcados().empty(); }, 10s);
}

// Uses EXPECT throughout, so one failure does not hide the others.
void InstalacaoServico::VerificaNadaPerdido() const {
    // The ERP database: readable, every row there.
    {
        auto erp = ConexaoErp();
        EXPECT_EQ(SemTabelaDeStatus(configuracao::ContaLinhas(*erp)), SemTabelaDeStatus(vLinhasErp))
            << "the ERP database changed";
    }

    // Every run final or waiting for another attempt, with its activity rows.
    const auto execucoes = Execucoes();
    EXPECT_FALSE(execucoes.empty()) << "no run was made";
    for (const auto& e : execucoes)
        EXPECT_TRUE(FinaisOuEmNovaTentativa({e})) << "run " << e.Id << " left in status " << e.Status << "/"
                                                  << e.StatusTransf << " (" << e.Observacao << ")";
    if (!execucoes.empty()) {
        EXPECT_FALSE(Atividades().empty()) << "no activity rows";
    }

    // The log: one line an entry, whatever its text held (a CR or LF inside a
    // text is in the file as "\r" / "\n"), each beginning with its time.
    const std::regex inicioDaLinha(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
    // A lone CR or LF is found by the first test. A CR LF inside a text would already have been
    // split by LinhasLog, and its second part fails the second test because it does not begin with
    // a time.
    for (const auto& linha : LinhasLog())
        EXPECT_TRUE(linha.find_first_of("\r\n") == std::string::npos && std::regex_search(linha, inicioDaLinha))
            << "a log entry over more than one line: " << linha;

    // At the cloud: what is registered is stored whole; the copies stored
    // before are still there.
    const TCifraArquivoBackup cifra(*TCifraArquivoBackup::ChaveDeTexto(
        Hexadecimal(vChaveArquivo.data(), vChaveArquivo.size())));
    const auto backups = vNuvem->Backups(vCnpj);
    // File and record are checked apart, since either could be removed without the other.
    for (const auto& anterior : vCopiasAnteriores) {
        EXPECT_FALSE(vNuvem->Md5Arquivo(vCnpj, anterior).empty()) << anterior << " was deleted";
        EXPECT_TRUE(std::any_of(backups.begin(), backups.end(),
                                [&](const auto& b) { return b.value("nomeArquivo", "") == anterior; }))
            << anterior << " is no longer registered";
    }
    for (const auto& backup : backups) {
        const std::string nome = backup.value("nomeArquivo", "");
        // The earlier copies hold plain text, not an encrypted archive, so the decryption below
        // would fail on them.
        if (std::find(vCopiasAnteriores.begin(), vCopiasAnteriores.end(), nome) != vCopiasAnteriores.end())
            continue;
        const std::string arquivo = ArquivoNaNuvem(nome);
        EXPECT_FALSE(arquivo.empty()) << nome << " registered but not stored";
        if (arquivo.empty()) {
            // The EXPECT above only records the failure; with no stored file there is nothing to
            // compare or decrypt.
            continue;
        }
        const std::string armazenado = vNuvem->Md5Arquivo(vCnpj, arquivo);
        // An MD5 in hexadecimal may be written in capitals or small letters, so case does not
        // count.
        EXPECT_TRUE(IguaisSemCaixaAscii(armazenado, backup.value("md5", "")))
            << nome << " registered with another MD5";
        // A new folder for each copy, because all are unpacked under the same archive name.
        PastaTemporaria pasta;
        try {
            cifra.Decifra(vNuvem->CaminhoArquivo(vCnpj, arquivo), pasta / "arquivo.zip");
            const auto arquivos = TExtratorZip().Extrai(pasta / "arquivo.zip", pasta.Caminho());
            EXPECT_EQ(arquivos.size(), 1u) << nome;
        } catch (const std::exception& e) {
            // Turns an exception from a damaged archive into a failure with the copy's name, and
            // the loop goes on to the next one.
            ADD_FAILURE() << nome << " registered but not whole: " << e.what();
        }
    }
}

}  // namespace tv::teste::e2e
