#!/usr/bin/env bash
# Runs every benchmark program of a build folder.
set -euo pipefail
BUILD="${1:-build-bench}"
for b in "$BUILD"/bin/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
