#!/usr/bin/env bash
# Builds the benchmarks of bench/ into build/bench/ (each bench/<name>.cpp
# becomes build/bench/bench_<name>, run by hand). Extra arguments go to cmake's
# configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configura-build.sh
. scripts/configura-build.sh
configure_build build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build build -j"$(nproc)" --target benchmarks
