#!/usr/bin/env bash
# Counts the pixels of two grey images of one size (raw, one byte a pixel)
# that differ by more than 8 of 255: how much of a screen a program drew.
# usage: changed-pixels.sh BEFORE.raw AFTER.raw
set -uo pipefail
cmp -l "${1:?usage: changed-pixels.sh BEFORE.raw AFTER.raw}" "${2:?usage: changed-pixels.sh BEFORE.raw AFTER.raw}" 2>/dev/null | awk '
  function octal(text,   value, i) { value = 0; for (i = 1; i <= length(text); i++) value = value * 8 + substr(text, i, 1); return value }
  { d = octal($2) - octal($3); if (d > 8 || d < -8) n++ }
  END { print n + 0 }'
