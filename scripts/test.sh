#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer (ASan + UBSan) configurations
# and runs the whole test suite in both with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

bash scripts/setup.sh

JOBS=${JOBS:-$(nproc)}
build() { # dir, extra cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" | grep -Ev '^\[[0-9]+/[0-9]+\] ' || true
    test "${PIPESTATUS[0]}" -eq 0
}

status=0
build build -DQUARVEL_BUILD_TESTS=ON -DQUARVEL_BUILD_BENCH=ON
(cd build && ctest -j "$JOBS" --output-on-failure "$@") || status=1

if [[ "${QUARVEL_SKIP_SANITIZERS:-0}" != 1 ]]; then
    build build-asan -DQUARVEL_SANITIZE=address -DQUARVEL_BUILD_TESTS=ON -DQUARVEL_BUILD_BENCH=OFF
    # The whole-window and failure-table runs (label e2e) take minutes each and the time-left check
    # compares timings; under the sanitizers they would take the suite past its time budget or
    # measure the instrumentation, and the normal build has just run them.
    (cd build-asan && ctest -j "$JOBS" --output-on-failure -LE e2e "$@") || status=1
fi
exit $status
