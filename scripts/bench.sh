#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree, as shipped, and runs every one of them in one go, on a
# virtual display with its own session bus. Usage: scripts/bench.sh [output file, default build-bench/results.txt]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-bench
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${TOLVIK_JOBS:-2}" --target bench_library bench_openai_stream bench_chat_list bench_open_conversation bench_built_in_voice bench_history bench_startup >"$build.log" 2>&1 \
  || { tail -60 "$build.log"; exit 1; }
out=${1:-$build/results.txt}
export BENCH_BUILD="$PWD/$build"
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  printf %s tolvik-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  for bench in bench_library bench_openai_stream bench_chat_list bench_open_conversation bench_built_in_voice bench_history; do
    echo "## $bench"
    QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/$bench" --benchmark_counters_tabular=true 2>/dev/null
  done
  echo "## bench_startup"
  "$BENCH_BUILD/bench/bench_startup" 5 2>/dev/null
' 2> >(grep -v "Failed to set fd limit" >&2) | tee "$out"
