#!/usr/bin/env bash
# Judges one Debian copyright file for linking into a proprietary program. Prints the verdict and what it
# rests on, separated by a tab:
#   ok       permissive, LGPL, GPL with a linking or runtime exception, or a dual licence with such an option
#   gpl      GPL or AGPL terms only
#   unknown  a licence name it does not know, or a free-form file that names the GPL: a person must read it
# A machine-readable (DEP-5) file is judged by its "Files: *" paragraph, the upstream work as a whole, or,
# without one, by every paragraph that is not about the packaging (debian/*).
# Usage: licence-verdict.sh COPYRIGHT_FILE
set -euo pipefail
[[ $# -eq 1 && -r $1 ]] || { echo "usage: $0 COPYRIGHT_FILE" >&2; exit 2; }
copyright=$1

judge_name() {
  local name=${1,,}
  name=${name#"${name%%[![:space:]]*}"}
  name=${name%"${name##*[![:space:]]}"}
  if [[ $name == *" with "*exception* ]]; then
    # The Autoconf and Texinfo exceptions cover generated build files, not linking.
    if [[ $name == *autoconf*exception* || $name == *texinfo*exception* ]]; then
      judge_name "${name%% with *}"
    else
      echo ok
    fi
  elif [[ $name =~ ^a?gpl($|[^a-z]|v[0-9]) ]]; then
    echo gpl
  elif [[ $name =~ ^lgpl || $name =~ (^|-)(pd|permissive)($|-) ||
          $name =~ ^(mit|expat|x11|isc|zlib|bsd|apache|mpl|bsl|boost|cc0|public-domain|ftl|libpng|unicode|icu|afl|hpnd|w3c|fsfap|fsful|fsfullr|openssl|ssleay|curl|ntp|beerware|tcl|ofl)($|[^a-z]) ]]; then
    echo ok
  else
    echo unknown
  fi
}

# When all must hold (and): the worst, gpl > unknown > ok.
all_of() {
  local v worst=ok
  for v in "$@"; do
    [[ $v == gpl ]] && worst=gpl
    [[ $v == unknown && $worst == ok ]] && worst=unknown
  done
  echo "$worst"
}

# When one suffices (or): the best, ok > unknown > gpl.
any_of() {
  local v best=gpl
  for v in "$@"; do
    [[ $v == ok ]] && best=ok
    [[ $v == unknown && $best == gpl ]] && best=unknown
  done
  echo "$best"
}

judge_and() {
  local name names=()
  while IFS= read -r name; do names+=("$(judge_name "$name")"); done < <(sed -E 's/ and /\n/gI' <<<"$1")
  all_of "${names[@]}"
}

judge_or() {
  local option options=()
  while IFS= read -r option; do options+=("$(judge_and "$option")"); done < <(sed -E 's/ or /\n/gI' <<<"$1")
  any_of "${options[@]}"
}

# ", and" and ", or" bind loosest, then "or", then "and": "A or B, and C" is (A or B) and C.
judge_expression() {
  local part verdict="" joiner=and
  while IFS= read -r part; do
    case $part in
      ,and) joiner=and ;;
      ,or) joiner=or ;;
      *)
        part=$(judge_or "$part")
        if [[ -z $verdict ]]; then
          verdict=$part
        elif [[ $joiner == or ]]; then
          verdict=$(any_of "$verdict" "$part")
        else
          verdict=$(all_of "$verdict" "$part")
        fi ;;
    esac
  done < <(sed -E 's/, (and|or) /\n,\1\n/gI' <<<"$1")
  echo "${verdict:-unknown}"
}

# The first License line of each paragraph that covers the upstream work.
main_licences() {
  awk 'BEGIN { RS = "" }
    {
      files = ""; licence = ""
      n = split($0, line, "\n")
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Files:/) {
          files = substr(line[i], 7)
          while (i < n && line[i + 1] ~ /^[ \t]/) files = files " " line[++i]
        } else if (line[i] ~ /^License:/ && licence == "") {
          licence = substr(line[i], 9)
        }
      }
      if (files == "") next
      gsub(/^[ \t]+|[ \t]+$/, "", files); gsub(/^[ \t]+|[ \t]+$/, "", licence)
      if (files == "*") star = licence
      else if (files !~ /^debian\//) others[++count] = licence
    }
    END {
      if (star != "") print star
      else for (i = 1; i <= count; i++) print others[i]
    }' "$1"
}

# A machine-readable copyright file names its format in its first field; older files spell that
# field's name longer, so any "Format…:" field counts.
if grep -qiE '^Format(-[a-z]+)?:.*(copyright-format|dep-?5)' "$copyright"; then
  verdicts=()
  summary=""
  while IFS= read -r licence; do
    [[ -z $licence ]] && continue
    verdicts+=("$(judge_expression "$licence")")
    summary+="${summary:+; }$licence"
  done < <(main_licences "$copyright")
  printf '%s\t%s\n' "$(all_of "${verdicts[@]:-unknown}")" "${summary:-no Files paragraph}"
elif grep -qE '(^|[^L])GPL|GNU (General|Affero) Public' "$copyright"; then
  printf 'unknown\tfree-form copyright that names the GPL\n'
else
  printf 'ok\tfree-form copyright, no GPL terms\n'
fi
