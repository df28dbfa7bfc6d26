#!/usr/bin/env bash
# Runs scripts/licence-verdict.sh over the copyright files in test/data/copyright; each file's name starts
# with the verdict it must get (ok, gpl, unknown). Usage: check_licence_verdicts.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
wrong=0
for file in "$source_dir"/test/data/copyright/*; do
  expected=$(basename "$file")
  expected=${expected%%-*}
  got=$(bash "$source_dir/scripts/licence-verdict.sh" "$file")
  if [[ ${got%%$'\t'*} != "$expected" ]]; then
    echo "licence verdict: $(basename "$file"): expected $expected, got '$got'" >&2
    wrong=$((wrong + 1))
  fi
done
((wrong == 0)) && echo "licence verdicts: ok"
