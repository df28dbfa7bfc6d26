#!/usr/bin/env bash
# Runs the test suite of one built tree: scripts/run-suite.sh DIR [ctest arguments…]
# Everything the tests write goes to a private home, session bus, credential store and display.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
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
