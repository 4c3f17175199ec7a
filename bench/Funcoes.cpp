// The runner's capture of a long tool output, and the last lines of a large
// output file: both move data in small pieces and keep nothing whole.
//
//   build/bench/bench_Funcoes [--benchmark_filter=...]
// TIDEVAULT_BENCH_MB: size of the large output file (default 256).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TamanhoBench.h"
#include "foundation/Funcoes.h"

namespace {

std::string ArquivoTemporario(const std::string& pNome) {
    return "/tmp/tidevault-bench-" + std::to_string(::getpid()) + "-" + pNome;
}

void BM_CapturaSaidaParaArquivo(benchmark::State& state) {
    const std::string arquivo = ArquivoTemporario("saida.txt");
    const tv::TComando comando{{"seq", "1", std::to_string(state.range(0))}, {}};
    int64_t bytes = 0;
    for (auto _ : state) {
        size_t capturados = 0;
        const bool ok = tv::TFuncoes::get()->ExecComandoECapturaSaida(
            comando, [&](const std::string& pTexto) { capturados += pTexto.size(); }, arquivo);
        if (!ok) state.SkipWithError("seq falhou");
        bytes += static_cast<int64_t>(capturados);
    }
    state.SetBytesProcessed(bytes);
    std::remove(arquivo.c_str());
}
BENCHMARK(BM_CapturaSaidaParaArquivo)->Arg(2000000)->Unit(benchmark::kMillisecond);

void BM_UltimasLinhasDeArquivoGrande(benchmark::State& state) {
    const std::string arquivo = ArquivoTemporario("grande.txt");
    {
        std::ofstream saida(arquivo, std::ios::binary);
        const std::string linha(99, 'x');
        for (int64_t i = 0; i < state.range(0) / 100; ++i) saida << linha << '\n';
    }
    for (auto _ : state) benchmark::DoNotOptimize(tv::TFuncoes::RetornaUltimasLinhasArquivo(arquivo, 5));
    std::remove(arquivo.c_str());
}
BENCHMARK(BM_UltimasLinhasDeArquivoGrande)->Arg(tv::bench::MegabytesBench(256) << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
