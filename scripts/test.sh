#!/usr/bin/env bash
# Installs what is missing, then builds Tolvik twice and runs the whole test suite on each build:
# with AddressSanitizer + UBSan (what -O0 shows), and optimised as it is shipped (what the optimiser
# exposes). Each suite runs inside a private session bus with an unlocked credential store and a
# virtual display. Arguments go to ctest, e.g. `bash scripts/test.sh -L engine`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-tree.sh build-tests Debug -DTOLVIK_SANITIZE=ON
bash scripts/build-tree.sh build-release Release -DTOLVIK_BUILD_BENCH=OFF
for build in build-tests build-release; do
  echo "== test suite: $build"
  bash scripts/run-suite.sh "$build" "$@"
done
