#!/usr/bin/env bash
# Writes the default settings (packaging/registry-defaults.json) into the
# registry store: $TIDEVAULT_REGISTRY_FILE, else
# /etc/qvx-zavevezodev/registry.json. Only missing values are added; values an
# operator set are kept; the store is left with mode 0600. Builds nothing: run
# scripts/build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
ferramenta=build/tidevault-setup
if [ ! -x "$ferramenta" ]; then
  echo "setup-settings: $ferramenta not found; run scripts/build.sh first" >&2
  exit 1
fi
exec "$ferramenta" packaging/registry-defaults.json
