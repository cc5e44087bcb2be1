#!/usr/bin/env bash
# Runs Startup on a project folder: one holding config.ini and the main project
# it names. Startup runs in that folder, so its logs (log.txt, loglua.txt) and
# saves land there; a sample of samples/ runs from a copy made afresh in
# BUILD/run/ (see stage-sample.sh). Before the run the folder gets
#   modules/  links to the engine's built modules; files of the project's own
#             in modules/ (a game's module) stay as they are;
#   shaders   a link to the built standard shaders, unless the project has a
#             shaders/ folder of its own (without them skinned meshes cannot
#             be drawn).
# usage: run-project.sh [--links-only] DIR [BUILD]
#   --links-only  make the links and stop, without running Startup
#   BUILD         the build folder, absolute or relative to the source tree (build-demo)
# Without a display Startup runs on SDL's offscreen driver; without a sound
# output it runs on OpenAL Soft's silent device (ALSOFT_DRIVERS=null).
set -uo pipefail
LINKS_ONLY=0
if [ "${1:-}" = "--links-only" ]; then
  LINKS_ONLY=1
  shift
fi
DIR="${1:?usage: run-project.sh [--links-only] DIR [BUILD]}"
BUILD="${2:-build-demo}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
case "$BUILD" in
  /*) BIN="$BUILD/bin" ;;
  *) BIN="$ROOT/$BUILD/bin" ;;
esac

[ -d "$DIR" ] || { echo "$DIR: no such project folder" >&2; exit 2; }
DIR="$(cd "$DIR" && pwd -P)"
[ -x "$BIN/Startup" ] || { echo "$BIN/Startup is not built: run make demo (or make test with BUILD=build) first" >&2; exit 2; }
# A bundled sample runs from a prepared copy in the build folder, as make demo
# runs it: its pack is built and its module put beside it there, and its logs
# land there, so that nothing is written into the source tree.
if [ "$(dirname "$DIR")" = "$(cd "$ROOT/samples" && pwd -P)" ] && [ -f "$DIR/config.ini" ]; then
  NAME="$(basename "$DIR")"
  DIR="$(dirname "$BIN")/run/$NAME"
  bash "$ROOT/scripts/stage-sample.sh" "$NAME" "$DIR" "$BUILD" || exit 1
  echo "samples/$NAME runs from a fresh copy prepared in $DIR; its logs land there" >&2
  [ "$LINKS_ONLY" = 1 ] && exit 0
fi
[ -f "$DIR/config.ini" ] || echo "warning: $DIR has no config.ini; Startup will refuse to start" >&2

mkdir -p "$DIR/modules"
for module in "$BIN"/modules/*.so; do
  name="$(basename "$module")"
  target="$DIR/modules/$name"
  # A link of an earlier run is renewed; a file of the project's own is kept.
  if [ -L "$target" ] || [ ! -e "$target" ]; then
    ln -sfn "$module" "$target"
  fi
done
if [ -L "$DIR/shaders" ] || [ ! -e "$DIR/shaders" ]; then
  ln -sfn "$BIN/shaders" "$DIR/shaders"
fi
[ "$LINKS_ONLY" = 1 ] && exit 0

has_sound_output() {
  local runtime="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"
  [ -n "${PULSE_SERVER:-}" ] || [ -S "$runtime/pulse/native" ] || [ -S "$runtime/pipewire-0" ] ||
    compgen -G "/dev/snd/pcmC*p" >/dev/null
}
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! has_sound_output; then
  echo "No sound output found: playing on OpenAL Soft's silent device (ALSOFT_DRIVERS=null)" >&2
  export ALSOFT_DRIVERS=null
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display: running without a window (SDL_VIDEODRIVER=offscreen); stop with Ctrl+C" >&2
  export SDL_VIDEODRIVER=offscreen VELMORA_NO_DIALOGS=1
fi
cd "$DIR"
# Ctrl+C in a terminal, or a termination signal to the whole process group,
# reaches Startup and this script together: Startup quits, and the script
# waits for it (a trap runs only once Startup has ended) and exits with its
# status, a start-up error code included.
trap ':' TERM INT
"$BIN/Startup"
status=$?
trap - TERM INT
if [ "$status" -ne 0 ]; then
  # A start that failed says why above; log.txt is there only when the project writes it.
  if [ -f "$DIR/log.txt" ]; then
    echo "Startup exited with status $status; see the messages above and $DIR/log.txt" >&2
  else
    echo "Startup exited with status $status; see the messages above" >&2
  fi
fi
exit $status
