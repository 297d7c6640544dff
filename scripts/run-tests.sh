#!/usr/bin/env bash
# Builds everything and runs the whole test suite: a plain build, the Debian
# packages made from it, a build under AddressSanitizer +
# UndefinedBehaviorSanitizer, and the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {  # build-dir sanitizers build-benchmarks ctest-args...
  local dir=$1 sanitize=$2 bench=$3
  shift 3
  echo "=== build ${dir} (sanitizers: ${sanitize:-none}) ==="
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_SANITIZE="$sanitize" \
    -DZARN_BUILD_TESTS=ON -DZARN_BUILD_BENCH="$bench" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

# The plain build also compiles the benchmarks, so they cannot rot.
run_suite build "" ON
# The Debian packages, from the plain build: contents, lintian, units,
# zarn-register; with CI set also installed into this machine and purged.
bash scripts/test-packages.sh build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan "address,undefined" OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_suite build-tsan "thread" OFF -L concurrency --no-tests=ignore
# Every fuzz target for a bounded time (FUZZ_SECONDS, default 60) under
# AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/run-fuzz.sh
