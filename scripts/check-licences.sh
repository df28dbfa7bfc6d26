#!/usr/bin/env bash
# Licence gate for what Tolvik ships. Every program and shared library installed (tolvik, libtolvik-app,
# the tools) is asked with ldd which shared libraries it loads; each one is traced to its Debian package
# and that package's /usr/share/doc/<pkg>/copyright is read. A package whose terms are GPL or AGPL only
# would make the app GPL: it fails. LGPL, GPL with a linking or runtime exception, permissive licences and
# dual licences with such an option pass (licence-verdict.sh judges a file). Packages checked by hand are
# in check-licences.allow beside this script. One line per package; the exit status is 1 when any
# fails, 2 on a usage error.
# Usage: check-licences.sh BUILD_DIR | INSTALL_PREFIX | UNPACKED_PACKAGE_ROOT
set -euo pipefail
[[ $# -eq 1 && -d $1 ]] || { echo "usage: $0 BUILD_DIR | INSTALL_PREFIX | UNPACKED_PACKAGE_ROOT" >&2; exit 2; }
tree=$(cd "$1" && pwd)
here=$(dirname "$(readlink -f "$0")")
allow_list=$here/check-licences.allow
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A build tree is judged by what it installs.
if [[ -f $tree/CMakeCache.txt ]]; then
  cmake --install "$tree" --prefix "$scratch/prefix" >/dev/null
  tree=$scratch/prefix
fi

failures=0
fail() { printf 'FAIL  %-28s %s\n' "$1" "$2"; failures=$((failures + 1)); }

# --- what the shipped files load -----------------------------------------------------------------

is_elf() { [[ $(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ') == '177ELF' ]]; }

shipped=()
while IFS= read -r -d '' file; do
  is_elf "$file" && shipped+=("$file")
done < <(find "$tree" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0 | sort -z)
((${#shipped[@]})) || { echo "no programs or libraries under $tree" >&2; exit 2; }

# Every library path each shipped file loads, once.
declare -A loaded=()
for file in "${shipped[@]}"; do
  while read -r name path; do
    if [[ $path == "not found" ]]; then
      fail "$name" "not found when loading ${file#"$tree"/}"
    elif [[ $(readlink -f "$path") != "$tree"/* ]]; then # not our own library
      loaded[$path]=${file#"$tree"/}
    fi
  done < <(ldd "$file" 2>/dev/null | awk '
    $2 == "=>" && $3 == "not" { print $1, "not found"; next }
    $2 == "=>" && $3 ~ /^\// { print $1, $3; next }
    $1 ~ /^\// { print $1, $1 }')
done

# The Debian package of each library, asked once for all. Debian 12 merges /lib into /usr/lib while the
# packages still list either spelling, so each path is asked under both, and as its link target.
spellings() {
  local path
  for path in "$1" "$(readlink -f "$1")"; do
    echo "$path"
    case $path in /usr/lib/*) echo "${path#/usr}" ;; /lib/*) echo "/usr$path" ;; esac
  done
}
declare -A owner_of=()
if ((${#loaded[@]})); then
  mapfile -t asked < <(for path in "${!loaded[@]}"; do spellings "$path"; done | sort -u)
  while IFS= read -r line; do
    [[ $line == *": /"* && $line != diversion* ]] || continue
    owner=${line%%: /*}
    owner_of[/${line#*: /}]=${owner%%:*}
  done < <(dpkg-query -S "${asked[@]}" 2>/dev/null || true)
fi
declare -A loaded_by=()
for path in "${!loaded[@]}"; do
  owner=""
  while IFS= read -r spelling; do
    [[ -n ${owner_of[$spelling]:-} ]] && { owner=${owner_of[$spelling]}; break; }
  done < <(spellings "$path")
  if [[ -z $owner ]]; then
    fail "$path" "belongs to no Debian package (loaded by ${loaded[$path]})"
  else
    loaded_by[$owner]=1
  fi
done

# --- one verdict per package ---------------------------------------------------------------------

allowed_reason() {
  [[ -f $allow_list ]] || return 0
  awk -v p="$1" '$1 == p { $1 = ""; sub(/^ +/, ""); print; exit }' <(grep -v '^[[:space:]]*#' "$allow_list")
}

judge_package() {
  local package=$1 copyright=/usr/share/doc/$1/copyright reason verdict summary
  reason=$(allowed_reason "$package")
  if [[ -n $reason ]]; then
    printf 'PASS  %-28s allow-listed: %s\n' "$package" "$reason"
  elif [[ ! -r $copyright ]]; then
    fail "$package" "no $copyright to read"
  else
    IFS=$'\t' read -r verdict summary < <(bash "$here/licence-verdict.sh" "$copyright")
    case $verdict in
      ok) printf 'PASS  %-28s %s\n' "$package" "$summary" ;;
      gpl) fail "$package" "GPL/AGPL terms only: $summary" ;;
      *) fail "$package" "$summary; read $copyright and allow-list it with a reason" ;;
    esac
  fi
}

for package in $(printf '%s\n' "${!loaded_by[@]}" | sort); do
  judge_package "$package"
done
echo "licences: ${#loaded_by[@]} packages, $failures failed"
((failures == 0))
