#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh          the normal build (build/)
#   scripts/test.sh --asan   the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#   JOBS=N scripts/test.sh   N parallel compiles and tests instead of one per core
#   TEST_JOBS=N              N parallel tests (default: JOBS); the tests mostly wait on child
#                            processes, sockets and PostgreSQL, so more than the cores pays
#   scripts/test.sh --tsan   the ThreadSanitizer build (build-tsan/; tests/tsan.supp hides only
#                            reports raised inside the GL driver and system libraries)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
if [ "${1:-}" = "--asan" ]; then preset=asan; fi
if [ "${1:-}" = "--tsan" ]; then preset=tsan; fi

bash scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$jobs}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
if [ "$preset" = asan ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
ctest --preset "$preset" -j "$test_jobs"
