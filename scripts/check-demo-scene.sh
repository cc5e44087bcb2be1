#!/usr/bin/env bash
# Runs the demo through run-demo.sh and checks its screenshot for the sample's
# 3D scene: the floor covers the lower half of the window, so the backdrop's
# blue may show there only in small gaps between sprites. Exits 77 (skipped)
# without Xvfb, ffmpeg or python3.
set -uo pipefail
BUILD="${1:?usage: check-demo-scene.sh <build folder, relative to the source tree>}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
for tool in Xvfb ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 77; }
done
# A runtime folder of our own: the program's single-instance lock must not
# meet that of another run on the machine.
export XDG_RUNTIME_DIR="$(mktemp -d)"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# Without a display run-demo.sh starts its own Xvfb and takes the screenshot.
unset DISPLAY
SHOT="$ROOT/$BUILD/demo.png"
rm -f "$SHOT"
DEMO_SECONDS="${DEMO_SECONDS:-3}" bash "$ROOT/scripts/run-demo.sh" "$BUILD" >/dev/null
[ -f "$SHOT" ] || { echo "no screenshot in $SHOT"; exit 1; }
ffmpeg -loglevel error -i "$SHOT" -f rawvideo -pix_fmt rgb24 - | python3 -c '
import sys
w, h = 1024, 768
d = sys.stdin.buffer.read()
if len(d) != w * h * 3:
    sys.exit("the screenshot is not %dx%d" % (w, h))
# The window is what is not black on the Xvfb screen.
lit = [(x, y) for y in range(0, h, 4) for x in range(0, w, 4) if any(d[(y * w + x) * 3:(y * w + x) * 3 + 3])]
if not lit:
    sys.exit("the screenshot is black")
x0, x1 = min(p[0] for p in lit), max(p[0] for p in lit)
y0, y1 = min(p[1] for p in lit), max(p[1] for p in lit)
backdrop = total = 0
for y in range((y0 + y1) // 2, y1, 2):
    for x in range(x0, x1, 2):
        r, g, b = d[(y * w + x) * 3:(y * w + x) * 3 + 3]
        total += 1
        backdrop += b - r > 40
share = backdrop / total
print("backdrop blue in the lower half of the window: %.0f%%" % (100 * share))
sys.exit(1 if share > 0.25 else 0)
'
