#!/usr/bin/env bash
# Installs what is missing, builds Tolvik and starts it. Without a configuration of your own
# (TOLVIK_CONFIG or ~/.config/tolvik/tolvik.conf) it starts the local stand-in and points the app at it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-tree.sh build Release -DTOLVIK_BUILD_TESTS=OFF -DTOLVIK_BUILD_BENCH=OFF

config="${TOLVIK_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/tolvik/tolvik.conf}"
if [[ -f "$config" ]]; then
  exec ./build/host/tolvik "$@"
fi

demo=build/demo
mkdir -p "$demo"
coproc STANDIN { exec ./build/services/tolvik-standin --profile demo --port 0; }
trap 'kill "$STANDIN_PID" 2>/dev/null || true' EXIT
read -r line <&"${STANDIN[0]}"
base_url="${line#listening on }"
public_key=$(cat test/data/update/publisher_identity.txt)
sed -e "s|@BASE_URL@|$base_url|g" -e "s|@UPDATE_PUBLIC_KEY@|$public_key|g" \
  services/demo/tolvik-demo.conf.in >"$demo/tolvik.conf"
echo "Tolvik demo: every service is the local stand-in at $base_url (configuration: $demo/tolvik.conf)"
TOLVIK_CONFIG="$PWD/$demo/tolvik.conf" ./build/host/tolvik "$@"
