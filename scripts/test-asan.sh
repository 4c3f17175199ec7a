#!/usr/bin/env bash
# Builds the platform, foundation and service unit tests under
# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer in
# build-asan/ (their three binaries, the layer libraries and the helper
# programs they start) and runs them against the local Firebird server, which
# must be running (scripts/start-firebird.sh). A memory fault, a leak or
# undefined behaviour fails the test that met it (the options are built into
# the test programs: tests/support/OpcoesSanitizadores.cpp); the leak
# suppressions of tests/lsan.supp cover only the Firebird client library.
# The end-to-end tests, the suites that stop the server and the two tests
# that push gibibytes through are left out.
# Each test suite runs in one process (scripts/asan-por-suite.sh), and a
# suite whose process fails in any way fails the stage with its output shown;
# the few tests that need a process of their own run alone. With extra
# arguments, ctest runs the tests they choose one process each.
#   scripts/test-asan.sh --build-only   builds, runs nothing
#   scripts/test-asan.sh --run-only     runs what was built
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
    configure_build build-asan -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DTIDEVAULT_ASAN=ON -DTIDEVAULT_BENCHMARKS=OFF
    cmake --build build-asan -j"$(nproc)" --target test_platform test_foundation test_service gbak gfix filho_teste
fi
if [ "$executar" -eq 1 ]; then
    # shellcheck source=scripts/firebird-login.sh
    . scripts/firebird-login.sh
    # The layers' GoogleTest tests only: not the build checks that carry the
    # same labels (layer order, benchmarks, the unit file), which the main
    # suite runs, nor the suites that stop the shared server, nor the two
    # tests that push gibibytes through (a zip entry above 4 GiB, a 2 GiB
    # upload): they check sizes and flat memory, which the main suite does,
    # and here they would spend a minute of CPU copying bytes through code
    # the smaller tests of this stage already run.
    excluidos='ConexaoReinicioServidorTest.*:ServidorFirebirdTest.*'
    excluidos+=':CompactadorZipTest.EntryAboveFourGiBUsesZip64:ClienteHttpTest.StreamsATwoGibibyteMultipartFileInFlatMemory'
    if [ $# -eq 0 ]; then
        # One process per test suite (scripts/asan-por-suite.sh).
        scripts/asan-por-suite.sh "$excluidos"
    else
        # Chosen tests, one process each, through ctest (the same tests left
        # out).
        ctest --test-dir build-asan --output-on-failure -j"$(( $(nproc) * 2 ))" --timeout 900 \
              -L '^(platform|foundation|service)$' \
              -E '^(Camadas|Benchmarks|Empacotamento)\.|^(ConexaoReinicioServidorTest|ServidorFirebirdTest)\.|^CompactadorZipTest\.EntryAboveFourGiBUsesZip64$|^ClienteHttpTest\.StreamsATwoGibibyteMultipartFileInFlatMemory$' "$@"
    fi
fi
