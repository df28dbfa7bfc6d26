#!/usr/bin/env bash
# Installs what is missing, builds Tolvik with AddressSanitizer + UBSan and runs the whole test suite
# inside a private session bus with an unlocked credential store and a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-tests
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVIK_SANITIZE=ON >/dev/null
cmake --build "$build" -j2 >"$build.log" 2>&1 || { tail -60 "$build.log"; exit 1; }

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TOLVIK_BUILD="$PWD/$build"
dbus-run-session -- bash -c '
  printf %s tolvik-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$TOLVIK_BUILD" --output-on-failure -j2 "$@"
' bash "$@" 2> >(grep -v "Failed to set fd limit" >&2)
