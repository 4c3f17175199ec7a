#!/usr/bin/env bash
# Installs every dependency, starts the local Firebird server, builds, and runs
# the whole test suite, then the queue controllers' tests under
# ThreadSanitizer (scripts/test-tsan.sh). Extra arguments go to the first
# ctest (for example -L data) and leave the ThreadSanitizer run out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/start-firebird.sh
scripts/build.sh -DTIDEVAULT_BENCHMARKS=OFF
# shellcheck source=scripts/firebird-login.sh
. scripts/firebird-login.sh
# Most tests wait on the Firebird server, child processes or sockets: two at a
# time per core keep the cores busy (one at a time left them two-thirds idle).
ctest --test-dir build --output-on-failure -j"$(( $(nproc) * 2 ))" --timeout 600 "$@"
# The whole run (no ctest arguments) also runs the queue controllers' tests
# under ThreadSanitizer, in a build folder of their own.
if [ $# -eq 0 ]; then
    scripts/test-tsan.sh
fi
