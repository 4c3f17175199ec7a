#pragma once
// The size of a benchmark's data: TIDEVAULT_BENCH_MB megabytes when set to a
// positive number, else the benchmark's own default (its real measure).
// The test command sets a small one to run each benchmark once in seconds.
#include <cstdint>
#include <cstdlib>

namespace tv::bench {

inline int64_t MegabytesBench(int64_t pPadrao) {
    const char* valor = std::getenv("TIDEVAULT_BENCH_MB");
    const long long megabytes = valor ? std::atoll(valor) : 0;
    return megabytes > 0 ? megabytes : pPadrao;
}

}  // namespace tv::bench
