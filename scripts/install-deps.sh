#!/usr/bin/env bash
# Installs the Debian packages Tolvik needs to build, run and test. Quiet when all are present.
set -euo pipefail
packages=(
  # clang 16 builds the app and its tests (docs/compiler.md), clang 14 the fuzz targets
  clang-16 libclang-rt-16-dev libstdc++-12-dev cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6svg6 qt6-qpa-plugins qt6-translations-l10n libxcb1-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libquazip1-qt6-dev libssl-dev
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  xvfb xauth xdotool x11-utils dbus dbus-x11 gnome-keyring libsecret-tools
  pulseaudio pulseaudio-utils at-spi2-core python3-pyatspi sox
  espeak-ng espeak-ng-data
  fonts-noto-core fonts-dejavu-core
  # Code font variants of the Markdown test (test/font_variants.cmake)
  fonts-noto-mono fonts-liberation
  # Markdown answers
  libmd4c-dev
  # Conversation history (SQLite with FTS5)
  libsqlite3-dev sqlite3
  libbenchmark-dev clang-14 libclang-rt-14-dev
  # Packaging: building the .deb and checking it as Debian does
  dpkg-dev desktop-file-utils appstream lintian
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
