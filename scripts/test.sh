#!/usr/bin/env bash
# Installs every dependency, starts the local Firebird server, builds
# everything (the benchmarks too), and runs the whole test suite (among it
# each benchmark once on a small size, label bench), then the platform,
# foundation and service unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-asan.sh) and the queue
# controllers' tests under ThreadSanitizer (scripts/test-tsan.sh). Extra
# arguments go to the first ctest (for example -L data) and leave the
# sanitizer stages out.
#
# The two sanitizer builds are compiled while the suite runs: the suite mostly
# waits on the Firebird server, child processes and sockets, so the builds
# take the cores it leaves idle (at a lower priority, so the suite's own
# processes keep their turn). Every stage runs even when an earlier one
# failed; the command fails when any did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/start-firebird.sh
scripts/build.sh -DTIDEVAULT_BENCHMARKS=ON
# shellcheck source=scripts/firebird-login.sh
. scripts/firebird-login.sh
# Most tests wait on the Firebird server, child processes or sockets: two at a
# time per core keep the cores busy (one at a time left them two-thirds idle).
suite() { ctest --test-dir build --output-on-failure -j"$(( $(nproc) * 2 ))" --timeout 600 "$@"; }
if [ $# -gt 0 ]; then
    suite "$@"
    exit
fi

# Each sanitizer build in a process group of its own (so that an interrupted
# run ends all of it), the one run first at the higher of the two priorities.
setsid nice -n 15 scripts/test-asan.sh --build-only >build/asan-build.log 2>&1 &
construcaoAsan=$!
setsid nice -n 10 scripts/test-tsan.sh --build-only >build/tsan-build.log 2>&1 &
construcaoTsan=$!
trap 'kill -- -"$construcaoAsan" -"$construcaoTsan" 2>/dev/null || true' EXIT

falhas=()
suite || falhas+=("suite")
# The smaller ThreadSanitizer build is done first: its stage (queue tests,
# which mostly wait on the server and the fake gbak) runs while the
# AddressSanitizer build finishes.
if wait "$construcaoTsan"; then
    scripts/test-tsan.sh --run-only || falhas+=("ThreadSanitizer stage")
else
    cat build/tsan-build.log
    falhas+=("ThreadSanitizer build (above)")
fi
if wait "$construcaoAsan"; then
    scripts/test-asan.sh --run-only || falhas+=("AddressSanitizer/UndefinedBehaviorSanitizer stage")
else
    cat build/asan-build.log
    falhas+=("AddressSanitizer/UndefinedBehaviorSanitizer build (above)")
fi
trap - EXIT
if [ "${#falhas[@]}" -gt 0 ]; then
    printf 'test: failed: %s\n' "${falhas[@]}" >&2
    exit 1
fi
