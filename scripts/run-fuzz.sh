#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz, the whole
# tree instrumented for coverage and under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each target for FUZZ_SECONDS (default
# 60) over its seed corpus. Fails when any target crashes, leaks, times out,
# runs out of memory or gets a sanitizer report; prints the executions of
# each target.
#
#   bash scripts/run-fuzz.sh                      # every target, 60 s each
#   FUZZ_SECONDS=3600 bash scripts/run-fuzz.sh    # a long run
#   FUZZ_TARGETS="job_list config_file" bash scripts/run-fuzz.sh
#
# FUZZ_JOBS (default: the number of cores) targets run at a time. What a
# failing target found is kept in build-fuzz/fuzz-artifacts/<target>/; run
# the target on that file to see it again (with ZARN_ROOT set to an empty
# directory). FUZZ_KEEP_CORPUS=DIR keeps the units found, one folder per
# target, to fold into fuzz/corpus/ by hand (libFuzzer's -merge=1).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
build=build-fuzz

cc=$(command -v clang-14 || command -v clang || true)
cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "run-fuzz.sh: clang is needed (Debian: clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

echo "=== build ${build} (clang, libFuzzer, sanitizers: address, undefined) ==="
# The module's factory functions return an untyped pointer, as its
# registration layer declares them, and the broker calls them as CMPI types
# them; the two agree in the ABI, so clang's check of function types at
# indirect calls is left out. The module leaves the sanitizer runtime's
# symbols to the program that loads it (-z undefs after its --no-undefined).
flags="-fsanitize=fuzzer-no-link -fsanitize=undefined -fno-sanitize=function"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_CXX_STANDARD_LIBRARIES=-Wl,-z,undefs \
  -DZARN_SANITIZE=address -DZARN_BUILD_FUZZ=ON -DZARN_BUILD_TESTS=ON \
  -DZARN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zarn_fuzzers

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  for t in $FUZZ_TARGETS; do targets+=("${t%_fuzzer}"); done
else
  for f in "$build"/fuzz/*_fuzzer; do
    [ -x "$f" ] && targets+=("$(basename "${f%_fuzzer}")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz.sh: no fuzz targets were built" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Scratch files of the targets go to memory when it can take them: the
# configuration targets flush every save to disk.
scratch_base=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_base=$(mktemp -d /dev/shm/zarn-fuzz-run.XXXXXX)
  trap 'rm -rf "$work" "$scratch_base"' EXIT
fi
artifacts="$top/$build/fuzz-artifacts"

run_target() {  # name
  local name=$1 binary="$top/$build/fuzz/$1_fuzzer"
  local dir="$work/$name" seeds="$top/fuzz/corpus/$name" dict="$top/fuzz/dict/$name.dict"
  rm -rf "$artifacts/$name"  # what an earlier run found
  mkdir -p "$dir/root" "$dir/corpus" "$scratch_base/$name" "$artifacts/$name"
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
              -artifact_prefix="$artifacts/$name/")
  [ -f "$dict" ] && args+=(-dict="$dict")
  local corpora=("$dir/corpus")
  [ -d "$seeds" ] && corpora+=("$seeds")
  # A private installation root and scratch directory; every sanitizer
  # report ends the run.
  local status=0
  (cd "$dir" && ZARN_ROOT="$dir/root" TMPDIR="$scratch_base/$name" \
     ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$binary" "${args[@]}" "${corpora[@]}" >"$dir/log" 2>&1) || status=$?
  echo "$status" >"$dir/status"
  if [ -n "${FUZZ_KEEP_CORPUS:-}" ]; then
    mkdir -p "$FUZZ_KEEP_CORPUS/$name"
    cp -r "$dir/corpus/." "$FUZZ_KEEP_CORPUS/$name/" 2>/dev/null || true
  fi
  return 0
}

echo "=== fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at a time ==="
running=0
for name in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/${name}_fuzzer" ]; then
    echo "run-fuzz.sh: no target ${name}_fuzzer" >&2
    exit 1
  fi
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-16s %14s %10s  %s\n' target executions exec/s result
for name in "${targets[@]}"; do
  dir="$work/$name"
  status=$(cat "$dir/status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
  result=ok
  # Any sanitizer report fails the target, also one that did not stop it.
  if [ "$status" -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|property violated" "$dir/log"; then
    result="FAILED (exit $status), artifacts in $artifacts/$name"
    failed=1
  fi
  printf '%-16s %14s %10s  %s\n' "$name" "${runs:-?}" "${speed:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
  for name in "${targets[@]}"; do
    dir="$work/$name"
    if [ "$(cat "$dir/status" 2>/dev/null || echo 1)" -ne 0 ] ||
       grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|property violated" "$dir/log"; then
      echo "=== ${name}: end of its log ==="
      grep -avE '^"' "$dir/log" | tail -60
    fi
  done
  exit 1
fi
