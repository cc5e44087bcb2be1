#!/usr/bin/env bash
# changed-pixels.sh tells a drawn frame from the empty screen it was drawn on.
# An empty Xvfb screen is not black: its 64x48 thumbnail holds grey 4 in every pixel.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# pixels FILE VALUE COUNT [VALUE COUNT...]: a raw grey image of runs of one value.
pixels() {
  local file="$1"; shift
  : >"$file"
  while [ $# -gt 0 ]; do
    head -c "$2" /dev/zero | tr '\0' "\\$(printf '%03o' "$1")" >>"$file"
    shift 2
  done
}
pixels "$tmp/empty.raw" 4 3072
pixels "$tmp/same.raw" 4 3072
pixels "$tmp/faint.raw" 4 1000 10 2072
pixels "$tmp/drawn.raw" 4 1000 200 500 0 1572
failed=0
check() {
  local got
  got="$(bash "$ROOT/scripts/changed-pixels.sh" "$tmp/empty.raw" "$tmp/$1.raw")"
  if [ "$got" != "$2" ]; then
    echo "$1: $got changed pixels, expected $2"
    failed=1
  fi
}
check same 0
check faint 0
check drawn 500
check missing 0
exit $failed
