#!/usr/bin/env bash
# Runs each fuzz target for a fixed number of inputs and then for a while on a
# copy of its seed corpus. A crash or any sanitizer report stops that target
# and keeps its input as a crash-, leak-, timeout- or oom- file under
# $BUILD/artifacts/<target>/, and so does a target that switches its leak
# detection off; the other targets still run, and the script then fails
# naming the kept inputs.
set -uo pipefail
BUILD="${1:-build-fuzz}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
# libFuzzer would cap its inputs at the largest seed; whole projects with deep
# hierarchies or large class tables run to hundreds of kilobytes.
MAX_LEN="${FUZZ_MAX_LEN:-1048576}"
# An input that runs longer than this is kept as a hang. The slowest seed
# takes well under a second in this build, so only a stuck reader gets here.
TIMEOUT="${FUZZ_TIMEOUT:-10}"
# A block an input leaves behind is kept as a leak; blocks that system
# libraries keep for the process are not the engine's and are suppressed.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizer/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# A target whose state grows from input to input looks like a leak at every
# input, and after a thousand such inputs libFuzzer stops looking for leaks
# for the rest of the run ("disabled leak detection after every mutation").
# Each target therefore first runs this many inputs from its corpus, and
# fails when it prints that line.
LEAK_RUNS="${FUZZ_LEAK_RUNS:-5000}"
failed=()
for target in "$BUILD"/fuzz/Fuzz*; do
  name="$(basename "$target")"
  corpus_name="$(echo "${name#Fuzz}" | sed 's/\([a-z0-9]\)\([A-Z]\)/\1-\2/g' | tr 'A-Z' 'a-z')"
  work="$BUILD/corpus/$name"
  artifacts="$BUILD/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  [ -d "$ROOT/fuzz/corpus/$corpus_name" ] && cp -n "$ROOT/fuzz/corpus/$corpus_name"/* "$work"/ 2>/dev/null || true
  echo "== $name (leak check, $LEAK_RUNS runs)"
  leak_log="$artifacts/leak-check.log"
  "$target" -runs="$LEAK_RUNS" -max_len="$MAX_LEN" -rss_limit_mb=4096 -timeout="$TIMEOUT" \
      -artifact_prefix="$artifacts/" "$work" >"$leak_log" 2>&1
  leak_status=$?
  if grep -q "disabled leak detection" "$leak_log"; then
    echo "$name keeps state from input to input: leak detection switched itself off (see $leak_log)" >&2
    failed+=("$name")
    continue
  fi
  if [ "$leak_status" -ne 0 ]; then
    tail -n 40 "$leak_log" >&2
    failed+=("$name")
    continue
  fi
  echo "== $name ($SECONDS_EACH s)"
  if ! "$target" -max_total_time="$SECONDS_EACH" -max_len="$MAX_LEN" -rss_limit_mb=4096 \
      -timeout="$TIMEOUT" -artifact_prefix="$artifacts/" "$work"; then
    failed+=("$name")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  for name in "${failed[@]}"; do ls "$BUILD/artifacts/$name"/* >&2 2>/dev/null || true; done
  exit 1
fi
