#!/usr/bin/env bash
# Installs what is missing, builds Tolvik and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVIK_BUILD_TESTS=OFF >/dev/null
cmake --build build -j2 >build.log 2>&1 || { tail -60 build.log; exit 1; }
exec ./build/host/tolvik "$@"
