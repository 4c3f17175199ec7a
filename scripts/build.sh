#!/usr/bin/env bash
# Configures and builds everything (program, tests, benchmarks unless
# -DTIDEVAULT_BENCHMARKS=OFF) into build/ (Release: -O2, no debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build build -j"$(nproc)"
