#!/usr/bin/env bash
# Runs Startup on the bundled sample project from a folder holding config.ini,
# the project and the modules. Without a display it runs under Xvfb for a few
# seconds and saves a screenshot to <build>/demo.png.
set -uo pipefail
BUILD="${1:-build}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="$ROOT/$BUILD/bin"
RUN="$ROOT/$BUILD/demo"

rm -rf "$RUN"
mkdir -p "$RUN"
# VELMORA_DEMO_PROJECT=keldrin shows the game module's warp room (samples/keldrin)
# instead of the main sample.
PROJECT="${VELMORA_DEMO_PROJECT:-project}"
case "$PROJECT" in
  project|keldrin) ;;
  *) echo "VELMORA_DEMO_PROJECT must be project or keldrin" >&2; exit 2 ;;
esac
cp -r "$ROOT/samples/$PROJECT/." "$RUN/"
# What lies in packed/ reaches the program only through a scrambled pack.
if [ -d "$RUN/packed" ]; then
  "$BIN/vlpak" "$RUN/paks/sample.vlk" "$RUN/packed" --scramble >/dev/null || exit 1
  rm -rf "$RUN/packed"
fi
mkdir -p "$RUN/modules"
cp "$BIN"/modules/*.so "$ROOT/$BUILD"/samplemodules/*.so "$RUN/modules/"
# The device looks for its standard shaders in shaders/ of the start folder;
# without them the skinned meshes fall back to the fixed-function pipeline,
# which never sees their bones, and all stand at the origin.
cp -r "$BIN/shaders" "$RUN/shaders" || exit 1
cd "$RUN"

if [ -n "${DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != "offscreen" ]; then
  exec "$BIN/Startup"
fi

export VELMORA_NO_DIALOGS=1
# Nobody hears a run under Xvfb: OpenAL Soft's silent device stands in, so that
# a machine without a sound card still starts (a failed sound device stops start-up).
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
unset SDL_VIDEODRIVER
tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$tmp/display")"

"$BIN/Startup" &
APP=$!
sleep "${DEMO_SECONDS:-4}"
ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$ROOT/$BUILD/demo.png"
kill -TERM $APP 2>/dev/null
wait $APP
status=$?
echo "Startup exited with status $status; screenshot: $BUILD/demo.png"
[ -f log.txt ] && { echo "--- log.txt"; cat log.txt; }
exit $status
