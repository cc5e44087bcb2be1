#!/usr/bin/env bash
# Runs each fuzz target for a while on a copy of its seed corpus.
set -euo pipefail
BUILD="${1:-build-fuzz}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
# libFuzzer would cap its inputs at the largest seed; whole projects with deep
# hierarchies or large class tables run to hundreds of kilobytes.
MAX_LEN="${FUZZ_MAX_LEN:-1048576}"
for target in "$BUILD"/fuzz/Fuzz*; do
  name="$(basename "$target")"
  corpus_name="$(echo "${name#Fuzz}" | sed 's/\([a-z0-9]\)\([A-Z]\)/\1-\2/g' | tr 'A-Z' 'a-z')"
  work="$BUILD/corpus/$name"
  mkdir -p "$work"
  [ -d "$ROOT/fuzz/corpus/$corpus_name" ] && cp -n "$ROOT/fuzz/corpus/$corpus_name"/* "$work"/ 2>/dev/null || true
  echo "== $name ($SECONDS_EACH s)"
  ASAN_OPTIONS=detect_leaks=0 "$target" -max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" -rss_limit_mb=4096 "$work"
done
