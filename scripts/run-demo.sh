#!/usr/bin/env bash
# Runs Startup on the bundled sample project from a folder holding config.ini,
# the project and the modules. Without a display it runs under Xvfb until the
# first frame shows and a little longer, and saves a screenshot to <build>/demo.png.
set -uo pipefail
BUILD="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="$ROOT/$BUILD/bin"
RUN="$ROOT/$BUILD/demo"

# VELMORA_DEMO_PROJECT=keldrin shows the game module's warp room (samples/keldrin)
# instead of the main sample.
PROJECT="${VELMORA_DEMO_PROJECT:-project}"
case "$PROJECT" in
  project|keldrin) ;;
  *) echo "VELMORA_DEMO_PROJECT must be project or keldrin" >&2; exit 2 ;;
esac
bash "$ROOT/scripts/stage-sample.sh" "$PROJECT" "$RUN" "$BUILD" || exit 1

if [ -n "${DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != "offscreen" ]; then
  exec bash "$ROOT/scripts/run-project.sh" "$RUN" "$BUILD"
fi
cd "$RUN"

export VELMORA_NO_DIALOGS=1
# Nobody hears a run under Xvfb: OpenAL Soft's silent device stands in, so that
# a machine without a sound card still starts (a failed sound device stops start-up).
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
unset SDL_VIDEODRIVER
tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -br -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"

grab() { ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$@"; }
# A 64x48 grey thumbnail of the screen, one byte a pixel.
thumbnail() { grab -vf scale=64:48,format=gray -f rawvideo - 2>/dev/null; }
# How many thumbnail pixels differ clearly (by more than 8 of 255) from the
# empty screen taken before the program started. The screen's root is black
# (-br), like a window not drawn yet, so only a drawn frame changes it; an
# empty screen is not all zeros all the same.
changed_pixels() {
  thumbnail >"$tmp/now.raw"
  bash "$ROOT/scripts/changed-pixels.sh" "$tmp/empty.raw" "$tmp/now.raw"
}
thumbnail >"$tmp/empty.raw"
[ -s "$tmp/empty.raw" ] || { echo "Could not take a screenshot of the Xvfb screen (ffmpeg x11grab)" >&2; exit 1; }

"$BIN/Startup" &
APP=$!
# Wait for the first drawn frame (DEMO_TIMEOUT seconds at most), then let the
# scene run DEMO_SECONDS more before the screenshot.
start=$SECONDS
drawn=0
while [ $((SECONDS - start)) -lt "${DEMO_TIMEOUT:-60}" ] && kill -0 $APP 2>/dev/null; do
  if [ "$(changed_pixels)" -gt 100 ]; then drawn=1; break; fi
  sleep 0.5
done
if [ "$drawn" = 1 ]; then
  echo "First frame after $((SECONDS - start)) s"
  sleep "${DEMO_SECONDS:-2}"
elif kill -0 $APP 2>/dev/null; then
  echo "No frame drawn within ${DEMO_TIMEOUT:-60} s; the screenshot shows the screen as it is" >&2
fi
grab "$ROOT/$BUILD/demo.png"
kill -TERM $APP 2>/dev/null
wait $APP
status=$?
echo "Startup exited with status $status; screenshot: $BUILD/demo.png"
[ -f log.txt ] && { echo "--- log.txt"; cat log.txt; }
# A screenshot without a drawn frame is no demo.
[ "$status" -eq 0 ] && [ "$drawn" = 0 ] && status=1
exit $status
