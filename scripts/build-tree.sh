#!/usr/bin/env bash
# Configures and builds one tree: scripts/build-tree.sh DIR BUILD_TYPE [cmake options…]
# Quiet; the compiler's output goes to DIR.log and its last lines are shown when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1 type=$2
shift 2
# Paths are hashed relative to the checkout, so every clone of the project shares the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >"$dir.log" 2>&1 || { tail -60 "$dir.log"; exit 1; }
cmake --build "$dir" -j"${TOLVIK_JOBS:-2}" >>"$dir.log" 2>&1 || { tail -60 "$dir.log"; exit 1; }
