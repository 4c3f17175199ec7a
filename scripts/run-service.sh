#!/usr/bin/env bash
# Installs every dependency, starts the local Firebird server, builds, and runs
# the service from its own folder (run/, beside the repository's build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/start-firebird.sh
scripts/build.sh
# A developer run keeps its settings in run/registry.json, not in /etc.
export TIDEVAULT_REGISTRY_FILE="${TIDEVAULT_REGISTRY_FILE:-$PWD/run/registry.json}"
scripts/setup-settings.sh
pasta="$PWD/run"
install -d "$pasta"
install -m 0755 build/ServicoVandoroTidevault "$pasta/ServicoVandoroTidevault"
echo "run-service: starting $pasta/ServicoVandoroTidevault (log in $pasta/log/)"
exec "$pasta/ServicoVandoroTidevault"
