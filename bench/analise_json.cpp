// The reader of outside JSON texts on replies as large as the HTTP client
// takes (16 MiB): one of nested "[" is refused as soon as the count of levels
// passes the limit; a wide reply of small objects (a long backup list) is
// counted, then read whole, in time that grows with its length (a parser
// callback that walks the parent of each object it closes made this one
// take seconds). The memory counter (peak resident set of the process; the
// nested case runs first) shows that a nested reply costs no more than its
// text, where a parser without the limit would build a gigabyte of arrays.
//
//   build/bench/bench_analise_json [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "platform/AnaliseJson.h"

namespace {

constexpr size_t TamanhoResposta = 16 * 1024 * 1024;

double PicoMemoriaMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

void Aninhada(benchmark::State& state) {
    const std::string texto(TamanhoResposta, '[');
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(tv::AnalisaJson(texto));
        } catch (const tv::EJsonProfundo&) {
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
    state.counters["pico_memoria_MiB"] = PicoMemoriaMiB();
}
BENCHMARK(Aninhada)->Unit(benchmark::kMillisecond);

void Larga(benchmark::State& state) {
    const std::string item = R"({"nomeArquivo":"1_PLANO_17122026020000.qvx","md5":"0123456789abcdef","id":12345},)";
    std::string texto = R"({"backups":[)";
    while (texto.size() + item.size() < TamanhoResposta) texto += item;
    texto.back() = ']';
    texto += "}";
    for (auto _ : state) benchmark::DoNotOptimize(tv::AnalisaJson(texto));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
    state.counters["pico_memoria_MiB"] = PicoMemoriaMiB();
}
BENCHMARK(Larga)->Unit(benchmark::kMillisecond);

}  // namespace
