#!/usr/bin/env bash
# Installs every dependency, starts the local Firebird server, builds, and runs
# the whole test suite. Extra arguments go to ctest (for example -L data).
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
