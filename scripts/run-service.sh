#!/usr/bin/env bash
# Installs every dependency, starts the local Firebird server, builds, and runs
# the service from its own folder (run/, beside the repository's build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/start-firebird.sh
scripts/build.sh
pasta="$PWD/run"
install -d "$pasta"
install -m 0755 build/ServicoVandoroTidevault "$pasta/ServicoVandoroTidevault"
echo "run-service: starting $pasta/ServicoVandoroTidevault (log in $pasta/log/)"
exec "$pasta/ServicoVandoroTidevault"
