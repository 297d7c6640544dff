#!/usr/bin/env bash
# Builds the Debian packages of the project with CPack:
#
#   bash scripts/build-packages.sh [BUILD_DIR]
#
# BUILD_DIR (default build) is configured when it is new (without the tests
# and benchmarks); an existing one keeps its settings. The packages are
# written to BUILD_DIR/packages/ and listed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

bash scripts/install-deps.sh

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF >/dev/null
else
  cmake -S . -B "$build" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

rm -rf "$build/packages" "$build/_CPack_Packages"
(cd "$build" && timeout 900 cpack -G DEB >cpack.log 2>&1) || {
  cat "$build/cpack.log" >&2
  echo "cpack failed" >&2
  exit 1
}
ls -1 "$(realpath "$build/packages")"/*.deb
