#!/usr/bin/env bash
# The main job: builds the module, installs it into a self-contained
# installation root (./demo-root, or the directory given as first argument) and
# shows it at work.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "${1:-demo-root}")

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$root" >/dev/null
cmake --build build -j "$(nproc)"
cmake --install build >/dev/null
echo "Installed into $root"

# The demo loads the installed module through the in-house broker. Everything
# the module writes goes below the demo root, never the real installation.
echo
ZARN_ROOT="$root" "$root/bin/zarn-demo"
