#!/usr/bin/env bash
# Builds the queue controllers' tests under ThreadSanitizer in build-tsan/
# (only their binary, the layer libraries and the fake gbak and gfix) and runs
# them against the local Firebird server, which must be running
# (scripts/start-firebird.sh). A data race, a lock-order inversion or a
# thread leak reported by ThreadSanitizer fails the test that met it; the
# suppressions of tests/tsan.supp cover only the Firebird client library.
# Extra arguments go to ctest.
#   scripts/test-tsan.sh --build-only   builds, runs nothing
#   scripts/test-tsan.sh --run-only     runs what was built
set -euo pipefail
cd "$(dirname "$0")/.."
construir=1
executar=1
case "${1:-}" in
    --build-only) executar=0; shift ;;
    --run-only) construir=0; shift ;;
esac
if [ "$construir" -eq 1 ]; then
    # shellcheck source=scripts/configura-build.sh
    . scripts/configura-build.sh
    configure_build build-tsan -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DTIDEVAULT_TSAN=ON -DTIDEVAULT_BENCHMARKS=OFF
    cmake --build build-tsan -j"$(nproc)" --target test_filas
fi
if [ "$executar" -eq 1 ]; then
    # shellcheck source=scripts/firebird-login.sh
    . scripts/firebird-login.sh
    ctest --test-dir build-tsan --output-on-failure -L filas -j"$(nproc)" --timeout 900 "$@"
fi
