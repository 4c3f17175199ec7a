#!/usr/bin/env bash
# Runs the AddressSanitizer build's platform, foundation and service tests
# (build-asan/, made by scripts/test-asan.sh) one test suite per process,
# several suites at a time, instead of one process per test: under the
# sanitizers each process costs about half a second of CPU to start and to
# scan for leaks at its exit, which for every test alone is minutes on a
# small machine.
#
# A suite whose process fails in any way (a test failed, a sanitizer report,
# a leak found at exit, a crash, its time limit, fewer tests passed than it
# holds) fails the stage, and that process's whole output is shown. Nothing
# is run again: a fault that one test leaves for a later test of its suite
# (memory used after it was freed, a leak, state left in a process-wide
# object) is a fault of the suite, and a rerun that passes would hide it.
#
# The tests listed in PROPRIOS below need a process of their own: each runs
# alone, one process each, and its suite runs without it.
#
# Usage: scripts/asan-por-suite.sh EXCLUDED [FOLDER BINARY...]
#   EXCLUDED  a GoogleTest negative filter of tests left out
#   FOLDER    where the test binaries are (default build-asan/tests)
#   BINARY    the GoogleTest binaries to run (default test_platform
#             test_foundation test_service)
set -uo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
excluidos=$1
pasta=${2:-$raiz/build-asan/tests}
binarios=("${@:3}")
[ "${#binarios[@]}" -gt 0 ] || binarios=(test_platform test_foundation test_service)

# Tests that need a process of their own. The process-wide queue controllers
# (TBackupController::get, TTransfController::get) are made once and stopped
# once (ParaFilas) per process: a test that checks they were not made yet
# cannot follow a test that made them, and once stopped they stay stopped
# for every test after.
PROPRIOS=(
    # Checks that no controller was made before it, makes both, starts a
    # backup and stops them as the host does: the rest of the process would
    # meet stopped controllers.
    UmBackupPorVezTest.TheStopEndsGbakAndLeavesTheRunForTheNextStart
    # Checks that no controller was made before it and begins the stop
    # before it asks for them: the ones it gets never work, in any later
    # test of the process either.
    UmBackupPorVezTest.NoWorkingControllerIsMadeOnceTheStopBegan
)
sozinhos=$(IFS=:; printf '%s' "${PROPRIOS[*]}")

cd "$pasta" || exit 1
saidas=$(mktemp -d "${TMPDIR:-/tmp}/tidevault-asan-XXXXXX")
trap 'rm -rf "$saidas"' EXIT

# The work, one process a line: "binary filter count name", the largest
# first so that the long ones do not start last; each test of PROPRIOS a
# line of its own, its suite's line without it. GoogleTest lists a suite as
# "Name." (or "Prefix/Name." for parameters) with its tests indented below.
trabalhos() {
    local binario
    for binario in "${binarios[@]}"; do
        if ! ./"$binario" --gtest_list_tests --gtest_filter="*-$excluidos" >"$saidas/$binario.lista" 2>&1; then
            echo "asan: FAILED $binario: it could not list its tests" >&2
            printf '%s\n' "$saidas/$binario.lista" >>"$saidas/falhas"
            continue
        fi
        awk -v b="$binario" -v x="$excluidos:$sozinhos" -v p="$sozinhos" '
            BEGIN {split(p, lista, ":"); for (i in lista) proprio[lista[i]] = 1}
            /^[^ ]/ {s=$1; sub(/\.$/, "", s); n[s]=0; ordem[++k]=s; next}
            /^  / {if ((s "." $1) in proprio) print b, s "." $1, 1, s "." $1; else n[s]++}
            END {for (i=1; i<=k; i++) if (n[ordem[i]] > 0) print b, ordem[i] ".*-" x, n[ordem[i]], ordem[i]}' \
            "$saidas/$binario.lista"
    done | sort -k3,3nr
}

# One process: its output kept; a failure recorded with its name. Every
# test it was given must have passed or been skipped: a process that ends
# with status 0 before its last test does not pass.
processo() {
    local binario=$1 filtro=$2 quantos=$3 nome=$4 arquivo codigo=0 passaram pulados
    arquivo="$saidas/$(printf '%s' "$binario.$nome" | tr '/' '_').log"
    timeout 1800 ./"$binario" --gtest_filter="$filtro" >"$arquivo" 2>&1 || codigo=$?
    passaram=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$arquivo")
    pulados=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, .*/\1/p' "$arquivo")
    if [ "$codigo" -eq 0 ] && [ $(( ${passaram:-0} + ${pulados:-0} )) -eq "$quantos" ]; then
        echo "asan: ok $nome ($quantos tests)"
    else
        echo "asan: FAILED $nome ($binario: exit status $codigo, ${passaram:-0} of $quantos tests passed)" >&2
        printf '%s\n' "$arquivo" >>"$saidas/falhas"
    fi
}
export -f processo
export saidas

trabalhos >"$saidas/trabalhos"
total=$(wc -l <"$saidas/trabalhos")
if [ "$total" -eq 0 ] && [ ! -f "$saidas/falhas" ]; then
    echo "asan: no test found in $pasta" >&2
    exit 1
fi
while read -r binario filtro quantos nome; do
    printf '%s\0%s\0%s\0%s\0' "$binario" "$filtro" "$quantos" "$nome"
done <"$saidas/trabalhos" |
    xargs -0 -n4 -P"$(( $(nproc) * 2 ))" bash -c 'processo "$@"' processo
falhas=0
if [ -f "$saidas/falhas" ]; then
    falhas=$(wc -l <"$saidas/falhas")
    # Each failed process's output whole, one after the other.
    while read -r arquivo; do
        printf '\nasan: ======== output of %s ========\n' "$(basename "$arquivo" .log)" >&2
        cat "$arquivo" >&2
    done <"$saidas/falhas"
fi
echo "asan: $total processes run, $falhas failed"
[ "$falhas" -eq 0 ]
