// Throughput of TFilesUtil's MD5 and split on a file of a few hundred MB,
// beside the system's md5sum and split -b on the same file. The memory
// counter (peak resident set of the process) shows that the routines stream:
// it stays near the buffer size whatever the file size.
//
//   build/bench/bench_files_util [--benchmark_filter=...]
// TIDEVAULT_BENCH_MB sets the file size (default 512).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProgramaExterno.h"
#include "TamanhoBench.h"
#include "foundation/FilesUtil.h"

namespace {

namespace fs = std::filesystem;

// Owns a temporary folder holding one input file. The constructor writes the file in full, and the
// destructor deletes the folder with whatever the benchmarks left in it.
class ArquivoDeTeste {
public:
    ArquivoDeTeste() {
        vTamanho = tv::bench::MegabytesBench(512) * 1024 * 1024;
        char modelo[] = "/tmp/tidevault-bench-XXXXXX";
        if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp falhou");
        vPasta = modelo;
        vArquivo = vPasta + "/arquivo.qvx";
        // The fixed seed gives the same bytes on each run, so timings compare like with like. A
        // block is 131072 words of 8 bytes, 1 MiB.
        std::mt19937_64 gerador(1);
        std::vector<uint64_t> bloco(1 << 17);
        std::ofstream saida(vArquivo, std::ios::binary);
        for (int64_t escrito = 0; escrito < vTamanho; escrito += static_cast<int64_t>(bloco.size() * 8)) {
            for (auto& v : bloco) v = gerador();
            saida.write(reinterpret_cast<const char*>(bloco.data()),
                        std::min<int64_t>(vTamanho - escrito, static_cast<int64_t>(bloco.size() * 8)));
        }
    }
    ~ArquivoDeTeste() {
        std::error_code erro;
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        fs::remove_all(vPasta, erro);
    }
    const std::string& Caminho() const { return vArquivo; }
    const std::string& Pasta() const { return vPasta; }
    int64_t Tamanho() const { return vTamanho; }
    // Removes everything but the file itself.
    void LimpaPartes() const {
        // Entries come back as vPasta plus a slash and the name, the same spelling as vArquivo, so
        // a plain path comparison spares the input.
        for (const auto& entrada : fs::directory_iterator(vPasta))
            if (entrada.path() != vArquivo) fs::remove(entrada.path());
    }

private:
    std::string vPasta, vArquivo;
    int64_t vTamanho = 0;
};

const ArquivoDeTeste& Arquivo() {
    // Built on the first call and shared by the benchmarks until the program exits, so the file is
    // generated once.
    static ArquivoDeTeste arquivo;
    return arquivo;
}

void Executa(std::vector<std::string> pArgumentos) { tv::bench::ExecutaPrograma(std::move(pArgumentos)); }

double PicoMemoriaMiB() {
    struct rusage uso {};
    // RUSAGE_SELF gives a high-water mark that never falls: it covers what ran earlier in this
    // process but not the programs it started.
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

// A tenth of the file, at least 1 MiB. For 512 MiB that is 53687091 bytes, so ten full parts leave
// 2 bytes for an eleventh.
int64_t TamanhoParte() { return std::max<int64_t>(Arquivo().Tamanho() / 10, 1048576); }

void BM_CalculaMD5(benchmark::State& state) {
    // Fetched before the loop so that generating the file is not timed.
    const auto& arquivo = Arquivo();
    for (auto _ : state) benchmark::DoNotOptimize(tv::TFilesUtil::get().CalculaMD5(arquivo.Caminho()));
    state.SetBytesProcessed(state.iterations() * arquivo.Tamanho());
    state.counters["pico_memoria_MiB"] = PicoMemoriaMiB();
}

void BM_md5sum(benchmark::State& state) {
    const auto& arquivo = Arquivo();
    for (auto _ : state) Executa({"md5sum", arquivo.Caminho()});
    state.SetBytesProcessed(state.iterations() * arquivo.Tamanho());
}

void BM_SplitFile(benchmark::State& state) {
    const auto& arquivo = Arquivo();
    for (auto _ : state) {
        if (tv::TFilesUtil::get().SplitFile(arquivo.Caminho(), TamanhoParte()) == 0)
            state.SkipWithError("SplitFile falhou");
        // Deleting the parts is not timed, and each iteration starts with only the input in the
        // folder.
        state.PauseTiming();
        arquivo.LimpaPartes();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * arquivo.Tamanho());
    state.counters["pico_memoria_MiB"] = PicoMemoriaMiB();
}

void BM_split_b(benchmark::State& state) {
    const auto& arquivo = Arquivo();
    for (auto _ : state) {
        // Three-digit numeric suffixes allow 1000 parts, far above the eleven or so that
        // TamanhoParte leads to.
        Executa({"split", "-b", std::to_string(TamanhoParte()), "-d", "-a", "3", arquivo.Caminho(),
                 arquivo.Pasta() + "/parte."});
        state.PauseTiming();
        arquivo.LimpaPartes();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * arquivo.Tamanho());
}

}  // namespace

// Wall time is needed for the comparison, as the work of md5sum and split happens in child
// processes, outside this process's CPU time.
BENCHMARK(BM_CalculaMD5)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SplitFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_split_b)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
