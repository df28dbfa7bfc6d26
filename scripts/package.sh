#!/usr/bin/env bash
# Builds Tolvik's Debian package in BUILD_DIR (configured here for release if it is not yet) and checks
# it as a Debian archive would: lintian must report no error, and the package must hold the layout
# the app relies on. Prints the package's path last. Usage: package.sh BUILD_DIR
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
bash "$source_dir/scripts/install-deps.sh"

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVIK_BUILD_BENCH=OFF -DTOLVIK_BUILD_TESTS=OFF >/dev/null
fi
jobs=$(nproc)
((jobs > 4)) && jobs=4
cmake --build "$build" -j"$jobs" >"$build/package-build.log" 2>&1 || { tail -60 "$build/package-build.log"; exit 1; }

out=$build/package
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$build/package-cpack.log" 2>&1) || { cat "$build/package-cpack.log"; exit 1; }
debs=("$out"/tolvik_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || { echo "package: expected one tolvik_*.deb in $out" >&2; exit 1; }
deb=${debs[0]}

# Run as root, lintian says so on standard error; that line is dropped.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) \
  || { echo "package: lintian reports errors in $deb" >&2; exit 1; }

# What a person's install gets: the private library where the program's run path looks, the notices.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
fail() { echo "package: $*" >&2; exit 1; }
[[ -f $root/usr/lib/tolvik/libtolvik-app.so ]] || fail "libtolvik-app.so is not in /usr/lib/tolvik"
runpath=$(readelf -d "$root/usr/bin/tolvik" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[[ $runpath == '$ORIGIN/../lib/tolvik' ]] || fail "tolvik's run path is '$runpath'"
for doc in copyright changelog.Debian.gz; do
  [[ -f $root/usr/share/doc/tolvik/$doc ]] || fail "missing /usr/share/doc/tolvik/$doc"
done
desktop-file-validate "$root/usr/share/applications/tolvik.desktop" || fail "desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.tolvik.Tolvik.metainfo.xml" >/dev/null \
  || fail "AppStream record is not valid"
dpkg-deb -f "$deb" Package Version Depends
echo "package: ok $deb"
