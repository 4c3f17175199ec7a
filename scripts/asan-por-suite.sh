#!/usr/bin/env bash
# Runs the AddressSanitizer build's platform, foundation and service tests
# (build-asan/, made by scripts/test-asan.sh) one test suite per process,
# several suites at a time, instead of one process per test: under the
# sanitizers each process costs about half a second of CPU to start and to
# scan for leaks at its exit, which for every test alone is minutes on a
# small machine.
#
# A suite whose process fails in any way (a test failed, a sanitizer report,
# a leak at exit, its time limit) is run again one test per process, as the
# main suite runs them: a test fails the stage only when it fails alone
# (some tests need a process of their own, such as those that check what the
# process made first), and the output of each such test is shown.
#
# Usage: scripts/asan-por-suite.sh EXCLUDED   (a GoogleTest negative filter)
set -uo pipefail
cd "$(dirname "$0")/../build-asan/tests"
excluidos=$1
saidas=$(mktemp -d "${TMPDIR:-/tmp}/tidevault-asan-XXXXXX")
trap 'rm -rf "$saidas"' EXIT

# The suites of each binary ("binary suite count"), the largest first so that
# the long ones do not start last. GoogleTest lists a suite as "Name." (or
# "Prefix/Name." for parameters) with its tests indented below it.
suites() {
    local binario
    for binario in test_platform test_foundation test_service; do
        ./"$binario" --gtest_list_tests --gtest_filter="*-$excluidos" |
            awk -v b="$binario" '/^[^ ]/ {s=$1; sub(/\.$/, "", s); n[s]=0; ordem[++k]=s; next}
                                 /^  / {n[s]++}
                                 END {for (i=1; i<=k; i++) if (n[ordem[i]] > 0) print b, ordem[i], n[ordem[i]]}'
    done | sort -k3,3nr
}

# One suite: its tests in one process; if that fails, each alone.
suite() {
    local binario=$1 nome=$2 arquivo
    arquivo="$saidas/$(printf '%s' "$binario.$nome" | tr '/' '_')"
    if timeout 1800 ./"$binario" --gtest_filter="$nome.*-$excluidos" >"$arquivo.log" 2>&1; then
        echo "asan: ok $nome ($(grep -c '^\[       OK \]' "$arquivo.log") tests)"
        return 0
    fi
    echo "asan: $nome failed in one process; its tests run again one per process" >&2
    local teste falhou=0
    while read -r teste; do
        if ! timeout 900 ./"$binario" --gtest_filter="$teste" >"$arquivo.um.log" 2>&1; then
            echo "asan: FAILED $teste" >&2
            cat "$arquivo.um.log" >&2
            falhou=1
        fi
    done < <(./"$binario" --gtest_list_tests --gtest_filter="$nome.*-$excluidos" |
                 awk '/^[^ ]/ {s=$1; next} /^  / {print s $1}')
    return "$falhou"
}
export -f suite
export excluidos saidas

total=$(suites | tee "$saidas/suites" | wc -l)
if [ "$total" -eq 0 ]; then
    echo "asan: no test found in build-asan/tests" >&2
    exit 1
fi
falhas=0
while read -r binario nome _; do
    printf '%s\0%s\0' "$binario" "$nome"
done <"$saidas/suites" |
    xargs -0 -n2 -P"$(( $(nproc) * 2 ))" bash -c 'suite "$0" "$1" || echo "$1" >>"$saidas/falhas"'
[ -f "$saidas/falhas" ] && falhas=$(wc -l <"$saidas/falhas")
echo "asan: $total suites run, $falhas with a test that failed alone"
[ "$falhas" -eq 0 ]
