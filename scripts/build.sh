#!/usr/bin/env bash
# Configures and builds into build/ (Release: -O2, no debug info; set
# BUILD_TYPE to change it). Arguments go to cmake's configure step (for
# example -DTIDEVAULT_BENCHMARKS=OFF). Builds everything (program, tools,
# tests, benchmarks unless turned off), or only the targets named in
# BUILD_TARGETS (separated by blanks), as scripts/run-service.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configura-build.sh
. scripts/configura-build.sh
configure_build build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
alvos=()
for alvo in ${BUILD_TARGETS:-}; do alvos+=(--target "$alvo"); done
cmake --build build -j"$(nproc)" "${alvos[@]}"
