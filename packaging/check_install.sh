#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks the layout a desktop expects: the programs, the
# shared library found through the program's run path, the assets where the app looks first, a valid
# desktop entry and AppStream record that file the app under the same categories, the notices, and the
# icons in the hicolor theme. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install check: $*" >&2; exit 1; }

for path in bin/tolvik bin/tolvik-library bin/tolvik-sign-update libexec/tolvik/tolvik-standin \
            lib/tolvik/libtolvik-app.so share/doc/tolvik/copyright share/doc/tolvik/changelog.Debian.gz \
            share/applications/tolvik.desktop share/metainfo/io.github.tolvik.Tolvik.metainfo.xml \
            share/icons/hicolor/scalable/apps/tolvik.svg share/icons/hicolor/256x256/apps/tolvik.png; do
  [[ -e "$prefix/$path" ]] || fail "missing $path"
done
# The app looks for its assets beside its program first: <prefix>/bin/../share/tolvik/assets.
for asset in translations/messages_ar.json data/rensko.json images/background_image.png fonts; do
  [[ -e "$prefix/share/tolvik/assets/$asset" ]] || fail "missing asset $asset"
done
[[ ! -e "$prefix/share/tolvik/assets/icons" ]] || fail "theme icons copied into the assets"
resolved=$(ldd "$prefix/bin/tolvik" | awk '/libtolvik-app/ {print $3}')
[[ "$resolved" == "$prefix"/* ]] || fail "tolvik loads libtolvik-app from '$resolved', not from the prefix"
desktop-file-validate "$prefix/share/applications/tolvik.desktop" || fail "desktop entry is not valid"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/io.github.tolvik.Tolvik.metainfo.xml" >/dev/null \
  || { appstreamcli validate --no-net "$prefix/share/metainfo/io.github.tolvik.Tolvik.metainfo.xml"; fail "AppStream record is not valid"; }
# A software centre and the menu file the app in the same place.
desktop_categories=$(sed -n 's/^Categories=//p' "$prefix/share/applications/tolvik.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_categories=$(sed -n 's|.*<category>\(.*\)</category>.*|\1|p' "$prefix/share/metainfo/io.github.tolvik.Tolvik.metainfo.xml" | sort)
[[ $desktop_categories == "$metainfo_categories" ]] \
  || fail "categories differ: desktop entry '${desktop_categories//$'\n'/;}', AppStream '${metainfo_categories//$'\n'/;}'"
echo "install check: ok"
