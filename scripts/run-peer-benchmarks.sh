#!/usr/bin/env bash
# Runs the standard workloads on this engine (sprite_bench of a build folder)
# and on the peer engine (bench/peer/, run by Debian's love package, a
# benchmark tool only), in interleaved pairs, and prints each workload's
# engine/peer ratio: the median and the range over the pairs.
#   run-peer-benchmarks.sh [BUILD [PAIRS [WORKLOADS]]]
# defaults: build-bench, 5, "sprites turns text particles startup" (any of those).
# Frame workloads compare frame time medians (glFinish each frame); start-up
# compares the wall time from launch to the first presented frame and the
# peak resident memory.
# With BASELINE=another build folder (say, one built from the commit before a
# change), each pair also runs that build's sprite_bench, interleaved with
# the other two, and prints its ratios too: before and after from one run.
set -euo pipefail
BUILD="${1:-build-bench}"
PAIRS="${2:-5}"
WORKLOADS="${3:-sprites turns text particles startup}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ENGINE="$(cd "$BUILD" && pwd)/bin/sprite_bench"
PEER="$ROOT/bench/peer"
[ -x "$ENGINE" ] || { echo "no $ENGINE: build the bench targets first" >&2; exit 1; }
BASE=""
if [ -n "${BASELINE:-}" ]; then
  BASE="$(cd "$BASELINE" && pwd)/bin/sprite_bench"
  [ -x "$BASE" ] || { echo "no $BASE: build the baseline's bench targets first" >&2; exit 1; }
fi
if ! command -v love >/dev/null || [ ! -x /usr/bin/time ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get install -y --no-install-recommends love time
fi
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" ALSOFT_DRIVERS=null VELMORA_NO_DIALOGS=1
# A lock of our own: a copy of the engine that another user runs does not stop ours.
export XDG_RUNTIME_DIR="$(mktemp -d)"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# The number after "frame median" in a run's output.
median_of() { sed -n 's/.*frame median \([0-9.]*\) ms.*/\1/p' | head -1; }

# "seconds kilobytes" of one command: wall time to its exit and peak resident memory.
wall_and_peak() {
  local out start end
  start=$(date +%s%N)
  out=$( { /usr/bin/time -f "PEAK %M" "$@" >/dev/null; } 2>&1 )
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(echo "$out" | sed -n 's/^PEAK //p' | tail -1)"
}

# Median and range of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %.3f (range %.3f-%.3f, %d pairs)", m, v[1], v[NR], NR }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }

frame_workload() { # name, engine arguments, peer folder and arguments
  local name="$1" engineArgs="$2" peerArgs="$3" ratios="" baseRatios="" b="" e p i
  for ((i = 0; i < PAIRS; i++)); do
    [ -z "$BASE" ] || b=$("$BASE" $engineArgs 2>/dev/null | median_of)
    e=$("$ENGINE" $engineArgs 2>/dev/null | median_of)
    p=$( (cd "$PEER" && love $peerArgs 2>/dev/null) | median_of)
    [ -n "$e" ] && [ -n "$p" ] && { [ -z "$BASE" ] || [ -n "$b" ]; } || { echo "$name: a run failed" >&2; return 1; }
    echo "  $name pair $((i + 1)): engine $e ms, peer $p ms${BASE:+, baseline $b ms}"
    ratios+="$(ratio "$e" "$p")"$'\n'
    [ -z "$BASE" ] || baseRatios+="$(ratio "$b" "$p")"$'\n'
  done
  echo "$name: engine/peer frame time $(printf '%s' "$ratios" | summary)"
  [ -z "$BASE" ] || echo "$name: baseline/peer frame time $(printf '%s' "$baseRatios" | summary)"
}

startup_workload() {
  local times="" peaks="" baseTimes="" basePeaks="" b="" e p i
  for ((i = 0; i < PAIRS; i++)); do
    [ -z "$BASE" ] || b=$(wall_and_peak "$BASE" startup)
    e=$(wall_and_peak "$ENGINE" startup)
    p=$(cd "$PEER" && wall_and_peak love startup)
    echo "  start-up pair $((i + 1)): engine ${e% *} us ${e#* } KiB, peer ${p% *} us ${p#* } KiB${BASE:+, baseline ${b% *} us ${b#* } KiB}"
    times+="$(ratio "${e% *}" "${p% *}")"$'\n'
    peaks+="$(ratio "${e#* }" "${p#* }")"$'\n'
    if [ -n "$BASE" ]; then
      baseTimes+="$(ratio "${b% *}" "${p% *}")"$'\n'
      basePeaks+="$(ratio "${b#* }" "${p#* }")"$'\n'
    fi
  done
  echo "start-up to first frame: engine/peer time $(printf '%s' "$times" | summary)"
  echo "start-up peak memory: engine/peer $(printf '%s' "$peaks" | summary)"
  if [ -n "$BASE" ]; then
    echo "start-up to first frame: baseline/peer time $(printf '%s' "$baseTimes" | summary)"
    echo "start-up peak memory: baseline/peer $(printf '%s' "$basePeaks" | summary)"
  fi
}

for w in $WORKLOADS; do
  case "$w" in
    sprites) frame_workload "1,000 sprites, one image" "one 1000" "sprites one 1000" ;;
    turns) frame_workload "10,000 sprites, two images taking turns" "two 10000" "sprites two 10000" ;;
    text) frame_workload "1,000 texts of 40 characters" "text 1000" "text 1000" ;;
    particles) frame_workload "10,000 live particles from 20 emitters" "particles 10000" "particles 10000" ;;
    startup) startup_workload ;;
    *) echo "unknown workload $w" >&2; exit 2 ;;
  esac
done
