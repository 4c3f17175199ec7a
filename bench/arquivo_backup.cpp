// The archive stages of a backup on a file of about 1 GB: the parallel zip
// beside zip -6 and pigz -6, the archive cipher beside openssl enc, the MD5
// beside md5sum, and the restore side (decryption, extraction) beside openssl
// and unzip. Each stage of ours runs in a child process of its own, so that
// its peak resident memory (pico_memoria_MiB, libraries included) is that
// stage's alone; the system tools' are measured the same way (their figure
// includes the few MiB this process had when it started them).
//
//   build/bench/bench_arquivo_backup [--benchmark_filter=...]
// TIDEVAULT_BENCH_MB: size of the generated input (default 1024), text records
// of the kind an ERP database holds (deflate shrinks them about 4 times).
// TIDEVAULT_BENCH_ENTRADA: a file to use instead (a .fbk made by gbak).
// TIDEVAULT_BENCH_PASTA: the work folder (default /tmp; about 3 x the input).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TamanhoBench.h"
#include "foundation/FilesUtil.h"
#include "service/bo/CifraArquivoBackup.h"
#include "service/bo/CompactadorZip.h"
#include "service/bo/ExtratorZip.h"
#include "support/ArquivosDeTeste.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const tv::TCifraArquivoBackup::TChave Chave = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const char* const ChaveHex = "0102030405060708090a0b0c0d0e0f10";

// What a child process used: its peak resident memory in MiB and its
// processor time (user and system) in seconds. On a machine shared with
// other work the processor time compares better than the wall time.
struct Uso {
    double PicoMiB = 0;
    double Cpu = 0;
};

Uso DeRusage(const struct rusage& pUso) {
    const auto segundos = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {static_cast<double>(pUso.ru_maxrss) / 1024.0, segundos(pUso.ru_utime) + segundos(pUso.ru_stime)};
}

// Runs pTrabalho in a child process.
Uso EmFilho(const std::function<void()>& pTrabalho) {
    const pid_t filho = ::fork();
    if (filho == 0) {
        try {
            pTrabalho();
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s\n", E.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int estado = 0;
    struct rusage uso {};
    if (filho < 0 || ::wait4(filho, &estado, 0, &uso) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error("a etapa falhou");
    return DeRusage(uso);
}

class Entrada {
public:
    Entrada() {
        const char* base = std::getenv("TIDEVAULT_BENCH_PASTA");
        std::string modelo = std::string(base && *base ? base : "/tmp") + "/tidevault-bench-XXXXXX";
        if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp falhou");
        vPasta = modelo;
        if (const char* entrada = std::getenv("TIDEVAULT_BENCH_ENTRADA"); entrada && *entrada) {
            vFbk = entrada;
        } else {
            vFbk = vPasta + "/BACKUP_1_bench_01012026000000.FBK";
            tv::teste::EscreveCompressivel(vFbk, tv::bench::MegabytesBench(1024) * 1024 * 1024);
        }
        // The later stages start from the earlier stages' output, made in a
        // child so that this process's peak memory stays that of its start:
        // the system tools it starts inherit it.
        EmFilho([&] {
            tv::TCompactadorZip().Compacta(vFbk, Zip());
            tv::TCifraArquivoBackup(Chave).Cifra(Zip(), Qvx());
        });
    }
    ~Entrada() {
        std::error_code erro;
        fs::remove_all(vPasta, erro);
    }
    const std::string& Fbk() const { return vFbk; }
    std::string Zip() const { return vPasta + "/1_bench_01012026000000.zip"; }
    std::string Qvx() const { return vPasta + "/1_bench_01012026000000.qvx"; }
    std::string Saida(const std::string& pNome) const { return vPasta + "/" + pNome; }
    int64_t Tamanho(const std::string& pArquivo) const { return static_cast<int64_t>(fs::file_size(pArquivo)); }

private:
    std::string vPasta, vFbk;
};

const Entrada& Arquivos() {
    static Entrada entrada;
    return entrada;
}

// A system program with stdout into pSaida (or /dev/null).
Uso Executa(std::vector<std::string> pArgumentos, const std::string& pSaida = "/dev/null") {
    std::vector<char*> argv;
    for (auto& a : pArgumentos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, pSaida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t filho = 0;
    const int erro = posix_spawnp(&filho, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    int estado = 0;
    struct rusage uso {};
    if (erro != 0 || ::wait4(filho, &estado, 0, &uso) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error("falhou: " + pArgumentos[0]);
    return DeRusage(uso);
}

void Conta(benchmark::State& state, const std::string& pEntrada, const std::string& pSaida, const Uso& pUso) {
    const auto& a = Arquivos();
    state.SetBytesProcessed(state.iterations() * a.Tamanho(pEntrada));
    if (!pSaida.empty()) {
        state.counters["tamanho_saida_MB"] = static_cast<double>(a.Tamanho(pSaida)) / 1e6;
        state.counters["razao"] = static_cast<double>(a.Tamanho(pEntrada)) / static_cast<double>(a.Tamanho(pSaida));
    }
    state.counters["pico_memoria_MiB"] = pUso.PicoMiB;
    state.counters["cpu_s"] = pUso.Cpu;
}

// Runs pEtapa once per iteration and reports the last run's use.
void Mede(benchmark::State& state, const std::string& pEntrada, const std::string& pSaida,
          const std::function<Uso()>& pEtapa) {
    Uso uso;
    for (auto _ : state) uso = pEtapa();
    Conta(state, pEntrada, pSaida, uso);
}

void BM_CompactaZipParalelo(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string zip = a.Saida("paralelo.zip");
    Mede(state, a.Fbk(), zip, [&] { return EmFilho([&] { tv::TCompactadorZip().Compacta(a.Fbk(), zip); }); });
}

void BM_zip6(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string zip = a.Saida("zip6.zip");
    Mede(state, a.Fbk(), zip, [&] {
        fs::remove(zip);
        return Executa({"zip", "-6", "-q", "-j", zip, a.Fbk()});
    });
}

void BM_pigz6(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string gz = a.Saida("pigz6.gz");
    Mede(state, a.Fbk(), gz, [&] { return Executa({"pigz", "-6", "-c", a.Fbk()}, gz); });
}

void BM_Cifra(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string qvx = a.Saida("cifra.qvx");
    Mede(state, a.Zip(), qvx, [&] { return EmFilho([&] { tv::TCifraArquivoBackup(Chave).Cifra(a.Zip(), qvx); }); });
}

void BM_openssl_enc(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string saida = a.Saida("openssl.qvx");
    Mede(state, a.Zip(), saida, [&] {
        return Executa({"openssl", "enc", "-aes-128-ecb", "-K", ChaveHex, "-in", a.Zip(), "-out", saida});
    });
}

void BM_CalculaMD5(benchmark::State& state) {
    const auto& a = Arquivos();
    Mede(state, a.Qvx(), "", [&] {
        return EmFilho([&] { benchmark::DoNotOptimize(tv::TFilesUtil::get().CalculaMD5(a.Qvx())); });
    });
}

void BM_md5sum(benchmark::State& state) {
    const auto& a = Arquivos();
    Mede(state, a.Qvx(), "", [&] { return Executa({"md5sum", a.Qvx()}); });
}

void BM_Decifra(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string zip = a.Saida("decifrado.zip");
    Mede(state, a.Qvx(), zip, [&] { return EmFilho([&] { tv::TCifraArquivoBackup(Chave).Decifra(a.Qvx(), zip); }); });
}

void BM_Extrai(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string pasta = a.Saida("restore");
    fs::create_directories(pasta);
    Mede(state, a.Fbk(), "", [&] { return EmFilho([&] { tv::TExtratorZip().Extrai(a.Zip(), pasta); }); });
}

void BM_unzip(benchmark::State& state) {
    const auto& a = Arquivos();
    const std::string pasta = a.Saida("unzip");
    fs::create_directories(pasta);
    Mede(state, a.Fbk(), "", [&] { return Executa({"unzip", "-o", "-q", a.Zip(), "-d", pasta}); });
}

}  // namespace

BENCHMARK(BM_CompactaZipParalelo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_zip6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_pigz6)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Cifra)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_openssl_enc)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CalculaMD5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Decifra)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Extrai)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_unzip)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
