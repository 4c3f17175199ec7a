#!/usr/bin/env bash
# Checks that every library and test binary still builds as one unity batch:
# all the sources of a target joined into a single translation unit, so any
# two of them that define a private name alike (anonymous namespace, static)
# or whose using-directives make a name ambiguous fail here, whatever batch
# the normal build happens to put them in. Run it after merging work that
# adds or renames sources; fix a clash by renaming the helper (or by sharing
# one), never by leaving a source out of the unity build. Builds into
# build-unity/ and goes on past a failing target, so every clash is listed.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/configura-build.sh
. scripts/configura-build.sh
configure_build build-unity -DCMAKE_BUILD_TYPE=Release -DTIDEVAULT_BENCHMARKS=OFF \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 "$@"
if [ -f build-unity/build.ninja ]; then continua=(-k 0); else continua=(-k); fi
cmake --build build-unity -j"$(nproc)" -- "${continua[@]}"
