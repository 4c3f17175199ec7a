#!/usr/bin/env bash
# Configures and builds everything (program, tests, benchmarks unless
# -DTIDEVAULT_BENCHMARKS=OFF) into build/ (Release: -O2, no debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configura-build.sh
. scripts/configura-build.sh
configure_build build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build build -j"$(nproc)"
