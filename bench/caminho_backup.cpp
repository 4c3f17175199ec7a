// The whole road of a backup on an ERP-like database of about 1 GB on the
// local Firebird server, side by side in one run:
//   - the service's road (TProcessosBO): gbak backup by the server's service
//     manager, test restore the same way, parallel zip, archive cipher, then
//     the upload side's MD5 and split; run in a process of its own, whose
//     peak resident memory (VmHWM) is the service's;
//   - the shell chain a user would write: gbak -b through the remote
//     protocol, gbak -c, zip -6, openssl enc, md5sum, split.
// Each stage's time, each stage's ratio (shell / service) and the whole
// road's ratio are reported as counters.
//
//   . scripts/firebird-login.sh && build/bench/bench_caminho_backup
// TIDEVAULT_BENCH_MB: size of the generated database (default 1024).
// TIDEVAULT_BENCH_BANCO: an existing database to back up instead (a path on
//   the local server; it is left as it is).
// TIDEVAULT_BENCH_PASTA: where the bench makes its folder (default /var/tmp;
//   about 4 x the database). The service uses that folder's TMP/ as its work
//   folder, so no account but root may write in a folder above it (a sticky
//   one such as /var/tmp excepted) and the server's user must reach it.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProgramaExterno.h"
#include "TamanhoBench.h"
#include "data/SessaoBkp.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "foundation/Conexao.h"
#include "foundation/Criptografia.h"
#include "foundation/Definicoes.h"
#include "foundation/FilesUtil.h"
#include "foundation/WindowsRegistry.h"
#include "platform/PastaAplicacao.h"
#include "platform/Relogio.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ProcessosBO.h"
#include "support/BancoServico.h"
#include "support/BancoTeste.h"
#include "support/DadosServico.h"
#include "support/ExecutaPrograma.h"
#include "support/PastaTemporaria.h"
#include "support/RegistroTeste.h"

namespace {

namespace fs = std::filesystem;
using Cronometro = std::chrono::steady_clock;
using Etapas = std::map<std::string, double>;  // stage -> seconds

constexpr int64_t TamanhoParte = 100 * 1024 * 1024;  // split parts of 100 MiB
const char* const ChaveHex = "000102030405060708090A0B0C0D0E0F";
const std::vector<std::string> Ordem = {"backup", "restore", "zip", "cifra", "md5", "split"};

double Segundos(Cronometro::time_point pInicio) {
    return std::chrono::duration<double>(Cronometro::now() - pInicio).count();
}

std::string Variavel(const char* pNome, const std::string& pPadrao = "") {
    const char* valor = std::getenv(pNome);
    return valor && *valor ? valor : pPadrao;
}

// ---- The ERP-like database ---------------------------------------------------------

// Customers and their sales, with indexes, in batches until the file reaches
// pMB megabytes.
void GeraBancoErp(const std::string& pCaminho, int64_t pMB) {
    tv::TSQLConnection conexao(tv::teste::LoginTeste(pCaminho));
    conexao.CreateDatabase(8192);
    conexao.ExecuteDirect(
        "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), FANTASIA VARCHAR(60), "
        "CNPJ CHAR(14), ENDERECO VARCHAR(80), CIDADE VARCHAR(40), UF CHAR(2), LIMITE NUMERIC(15,2), "
        "CADASTRO DATE, OBSERVACAO VARCHAR(200))");
    conexao.ExecuteDirect(
        "CREATE TABLE MOVIMENTOS (ID INTEGER NOT NULL PRIMARY KEY, ID_CLIENTE INTEGER NOT NULL, DATA DATE, "
        "DOCUMENTO VARCHAR(20), VALOR NUMERIC(15,2), DESCONTO NUMERIC(15,2), HISTORICO VARCHAR(120), "
        "SITUACAO CHAR(1))");
    conexao.ExecuteDirect("CREATE INDEX IX_MOVIMENTOS_CLIENTE ON MOVIMENTOS (ID_CLIENTE)");
    conexao.ExecuteDirect("CREATE INDEX IX_MOVIMENTOS_DATA ON MOVIMENTOS (DATA)");
    // Batches of about a quarter of the size asked (a batch of rows takes
    // about 400 bytes a row), at most 200,000 rows.
    const int lote = static_cast<int>(std::clamp<int64_t>(pMB * 1000 * 1000 / 400 / 4, 1000, 200000));
    for (int inicio = 0; static_cast<int64_t>(fs::file_size(pCaminho)) < pMB * 1000 * 1000; inicio += lote) {
        const std::string de = std::to_string(inicio + 1), ate = std::to_string(inicio + lote);
        conexao.ExecuteDirect(
            "EXECUTE BLOCK AS DECLARE I INTEGER = " + de + "; BEGIN WHILE (I <= " + ate +
            ") DO BEGIN "
            "INSERT INTO CLIENTES VALUES (:I, 'CLIENTE ' || :I || ' COMERCIO DE ALIMENTOS LTDA', "
            "'PADARIA ' || MOD(:I * 7, 9973), LPAD(CAST(:I * 7919 AS VARCHAR(14)), 14, '0'), "
            "'RUA ' || MOD(:I * 31, 4999) || ', ' || MOD(:I, 2000) || ' - CENTRO', "
            "'CIDADE ' || MOD(:I, 853), 'SP', CAST(RAND() * 100000 AS NUMERIC(15,2)), "
            "DATE '2015-01-01' + MOD(:I, 3650), 'CLIENTE DESDE ' || MOD(:I, 40) || ' ANOS; PAGA EM DIA'); "
            "INSERT INTO MOVIMENTOS VALUES (:I, MOD(:I * 13, " + ate + ") + 1, DATE '2024-01-01' + MOD(:I, 730), "
            "'NF-' || (100000 + :I), CAST(RAND() * 5000 AS NUMERIC(15,2)), CAST(RAND() * 50 AS NUMERIC(15,2)), "
            "'VENDA A PRAZO NF ' || (100000 + :I) || ' PARCELA ' || MOD(:I, 12) || '/12', "
            "IIF(MOD(:I, 5) = 0, 'A', 'P')); "
            "I = I + 1; END END");
    }
    conexao.Close();
}

// ---- The service's road, in a process of its own -----------------------------------

// Runs the steps with the service's units and prints "<stage> <seconds>"
// lines and "pico_MiB <VmHWM>".
int CaminhoServico() {
    const std::string servico = Variavel("TIDEVAULT_BENCH_SERVICO");
    const int32_t plano = std::stoi(Variavel("TIDEVAULT_BENCH_PLANO"));
    const tv::TParametrosConexao login = tv::teste::LoginTeste(servico);
    tv::TConexao::get().DefineParametrosConexaoTemp(servico, login.User_Name, login.Password);
    auto conexao = tv::TConexao::get().CreateConnection();
    Etapas etapas;
    {
        tv::TProcessosBO passos(conexao.get());
        tv::TExecucaoBackup execucao;
        execucao.ID_Backup = plano;
        execucao.Inicio = tv::Now();
        execucao.Status = tv::TStatusExecucao::seBackup;
        const std::string id = tv::IdentificadorTrabalho(1, execucao.Backup()->UniqueID, execucao.Inicio);
        execucao.NomeBackup = std::string(tv::PrefixoBackup) + id + ".FBK";
        execucao.NomeArquivo = id + ".zip";
        const auto etapa = [&](const char* pNome, const std::function<bool()>& pPasso) {
            const auto inicio = Cronometro::now();
            if (!pPasso()) throw std::runtime_error(std::string(pNome) + ": " + passos.UltimoErro());
            etapas[pNome] = Segundos(inicio);
        };
        etapa("backup", [&] { return passos.RealizaBackup(&execucao); });
        tv::TExecucaoRestore teste;
        teste.ID_Backup = plano;
        teste.NomeBackup = execucao.NomeBackup;
        teste.NomeBanco = teste.NomeArquivo = std::string(tv::PrefixoRestoreTemporario) + id + ".FB";
        etapa("restore", [&] { return passos.RealizaRestore(&teste, {}, true); });
        passos.LimpaArquivosExecucaoRestorePastaTMP(&teste, true);
        etapa("zip", [&] { return passos.CompactaArquivo(&execucao); });
        execucao.NomeArquivo = id + ".qvx";
        etapa("cifra", [&] { return passos.CriptografaArquivo(&execucao); });
        const std::string qvx = tv::TSessaoBkp::get().DiretorioTMP(conexao.get()) + execucao.NomeArquivo;
        etapa("md5", [&] { return !tv::TFilesUtil::get().CalculaMD5(qvx).empty(); });
        etapa("split", [&] { return tv::TFilesUtil::get().SplitFile(qvx, TamanhoParte) > 0; });
        std::printf("tamanho_zip %lld\n", static_cast<long long>(execucao.TamanhoArquivoEmBytes));
        passos.LimpaArquivosExecucaoBackupPastaTMP(&execucao);
    }
    conexao->Close();
    for (const auto& [nome, segundos] : etapas) std::printf("%s %.3f\n", nome.c_str(), segundos);
    std::ifstream estado("/proc/self/status");
    for (std::string linha; std::getline(estado, linha);)
        if (linha.starts_with("VmHWM:")) std::printf("pico_kB %lld\n", std::atoll(linha.c_str() + 6));
    return 0;
}

// ---- The set-up and the shell chain ----------------------------------------------------

// The bench's folder, removed with everything in it however the run ends.
// It is made as an installation makes its folders, so that the service
// uses it as it stands: the folder itself root's, mode 0755 (nobody else can
// rename what is in it), and in it the folders the server writes in (the
// work folder TMP/, the ERP database's and the shell chain's), each given to
// the server's group with mode 2770.
class PastaBench {
public:
    PastaBench() {
        std::string modelo = Variavel("TIDEVAULT_BENCH_PASTA", "/var/tmp") + "/tidevault-caminho-XXXXXX";
        if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
        vCaminho = modelo + "/";
        ::chmod(modelo.c_str(), 0755);
        for (const char* pasta : {"TMP", "erp", "shell"}) tv::teste::PastaCompartilhadaComServidor(vCaminho + pasta);
    }
    ~PastaBench() {
        std::error_code erro;
        fs::remove_all(vCaminho, erro);
    }
    const std::string& Caminho() const { return vCaminho; }

private:
    std::string vCaminho;
};

class Ambiente {
public:
    Ambiente() : vPasta(vPastaBench.Caminho()) {
        vBanco = Variavel("TIDEVAULT_BENCH_BANCO");
        if (vBanco.empty()) {
            vBanco = vPasta + "erp/erp.fdb";
            const auto inicio = Cronometro::now();
            GeraBancoErp(vBanco, tv::bench::MegabytesBench(1024));
            std::fprintf(stderr, "banco gerado: %.1f MB em %.0f s\n", static_cast<double>(fs::file_size(vBanco)) / 1e6,
                         Segundos(inicio));
        }
        tv::TWindowsRegistryUtil::get().WriteString(tv::ChaveDefinicoes, tv::definicao::ChaveArquivoBackup.Nome,
                                                    ChaveHex);
        tv::teste::DadosServico dados(vServico.Conexao());
        const tv::TParametrosConexao login = tv::teste::LoginTeste();
        vPlano = dados.Plano(vBanco, [&](tv::TPlanoBackup& p) {
            p.UsuarioBD = login.User_Name;
            p.SenhaBD = tv::TCriptografia::get().encriptaString(login.Password, 30);
        });
        Configura("CAMINHOGBAK", "/usr/bin/gbak");
        Configura("DIRETORIOTMP", vPasta + "TMP/");
        vServico.Conexao().Close();
    }
    // The service's road in a child process of this program (its output read
// back, so through the tests' runner).
    Etapas Servico(double& pPicoMiB, int64_t& pTamanhoZip) const {
        const tv::teste::ResultadoPrograma resultado = tv::teste::ExecutaPrograma(
            {tv::CaminhoExecutavel(), "--caminho-servico"},
            {{"TIDEVAULT_BENCH_SERVICO", vServico.Caminho()}, {"TIDEVAULT_BENCH_PLANO", std::to_string(vPlano)}});
        if (resultado.Codigo != 0) throw std::runtime_error("caminho do serviço falhou: " + resultado.Saida);
        Etapas etapas;
        std::istringstream linhas(resultado.Saida);
        for (std::string nome; linhas >> nome;) {
            double valor = 0;
            if (!(linhas >> valor)) break;
            if (nome == "pico_kB")
                pPicoMiB = valor / 1024.0;
            else if (nome == "tamanho_zip")
                pTamanhoZip = static_cast<int64_t>(valor);
            else
                etapas[nome] = valor;
        }
        return etapas;
    }

    // The chain a user would write, stage by stage.
    Etapas Shell() const {
        const std::string pasta = vPasta + "shell/";
        for (const auto& entrada : fs::directory_iterator(pasta)) fs::remove_all(entrada.path());
        const tv::TParametrosConexao login = tv::teste::LoginTeste();
        const std::vector<std::string> ambiente = {"ISC_USER=" + login.User_Name, "ISC_PASSWORD=" + login.Password};
        const std::string fbk = pasta + "erp.fbk", zip = pasta + "erp.zip", qvx = pasta + "erp.qvx";
        Etapas etapas;
        const auto etapa = [&](const char* pNome, const std::vector<std::string>& pArgumentos) {
            const auto inicio = Cronometro::now();
            tv::bench::ExecutaPrograma(pArgumentos, ambiente);
            etapas[pNome] = Segundos(inicio);
        };
        etapa("backup", {"gbak", "-b", "localhost:" + vBanco, fbk});
        etapa("restore", {"gbak", "-c", fbk, "localhost:" + pasta + "restore.fdb"});
        etapa("zip", {"zip", "-6", "-q", "-j", zip, fbk});
        etapa("cifra", {"openssl", "enc", "-aes-128-ecb", "-K", ChaveHex, "-in", zip, "-out", qvx});
        etapa("md5", {"md5sum", qvx});
        etapa("split", {"split", "-b", std::to_string(TamanhoParte), qvx, qvx + "."});
        for (const auto& entrada : fs::directory_iterator(pasta)) fs::remove_all(entrada.path());
        return etapas;
    }

    int64_t TamanhoBanco() const { return static_cast<int64_t>(fs::file_size(vBanco)); }

private:
    void Configura(const std::string& pNome, const std::string& pValor) {
        tv::TConfiguracoes configuracao;
        configuracao.Nome = pNome;
        configuracao.Valor = pValor;
        tv::TConfiguracoesDAO(&vServico.Conexao()).Atualiza(configuracao);
    }

    PastaBench vPastaBench;
    tv::teste::RegistroTeste vRegistro;
    tv::teste::BancoServico vServico;
    std::string vPasta, vBanco;
    int32_t vPlano = 0;
};

void BM_CaminhoCompleto(benchmark::State& state) {
    std::unique_ptr<Ambiente> preparado;
    try {
        preparado = std::make_unique<Ambiente>();
    } catch (const std::exception& E) {
        state.SkipWithError(E.what());
        return;
    }
    const Ambiente& ambiente = *preparado;
    Etapas servico, shell;
    double pico = 0;
    int64_t tamanhoZip = 0;
    for (auto _ : state) {
        try {
            servico = ambiente.Servico(pico, tamanhoZip);
            shell = ambiente.Shell();
        } catch (const std::exception& E) {
            // Reported, and the work folder still removed at the end.
            state.SkipWithError(E.what());
            return;
        }
    }
    double totalServico = 0, totalShell = 0;
    for (const auto& nome : Ordem) {
        totalServico += servico[nome];
        totalShell += shell[nome];
        state.counters["servico_" + nome + "_s"] = servico[nome];
        state.counters["shell_" + nome + "_s"] = shell[nome];
        state.counters["razao_" + nome] = shell[nome] / std::max(servico[nome], 1e-6);
    }
    state.counters["servico_total_s"] = totalServico;
    state.counters["shell_total_s"] = totalShell;
    state.counters["razao_total"] = totalShell / totalServico;
    state.counters["pico_memoria_servico_MiB"] = pico;
    state.counters["banco_MB"] = static_cast<double>(ambiente.TamanhoBanco()) / 1e6;
    state.counters["zip_MB"] = static_cast<double>(tamanhoZip) / 1e6;
}

}  // namespace

BENCHMARK(BM_CaminhoCompleto)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--caminho-servico") {
        try {
            return CaminhoServico();
        } catch (const std::exception& E) {
            std::printf("erro %s\n", E.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
