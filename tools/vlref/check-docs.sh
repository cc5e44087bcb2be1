#!/usr/bin/env bash
# Builds the project of docs/first-project.md from the blocks printed there,
# runs it, and writes the reference of the engine's registries from it.
# usage: check-docs.sh project BUILD   the first project runs: its script logs its line
#        check-docs.sh reference BUILD docs/reference.md is what vlref writes now
#        check-docs.sh write BUILD     writes docs/reference.md anew
#        check-docs.sh usage BUILD     every script function and class method has its usage text
# BUILD is the build folder, relative to the source tree or absolute.
set -uo pipefail
MODE="${1:?usage: check-docs.sh project|reference|write|usage BUILD}"
BUILD="${2:?usage: check-docs.sh project|reference|write|usage BUILD}"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bin"
DOC="$ROOT/docs/first-project.md"
REFERENCE="$ROOT/docs/reference.md"

DIR="$(mktemp -d)"
[ -n "${KEEP_DOCS_CHECK:-}" ] || trap 'rm -rf "$DIR"' EXIT
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null VELMORA_NO_DIALOGS=1 XDG_RUNTIME_DIR="$DIR"

# Every fenced block after a "<!-- file: NAME -->" line becomes the file NAME.
awk -v dir="$DIR" '
  /^<!-- file: .* -->$/ { name = $3; next }
  name != "" && /^```/ { if (inside) { inside = 0; name = "" } else { inside = 1; path = dir "/" name;
                          system("mkdir -p \"$(dirname \"" path "\")\""); printf "" > path } next }
  inside { print >> path }
' "$DOC"
for f in config.ini main.xvlx script/hello.lua; do
  [ -s "$DIR/$f" ] || { echo "docs/first-project.md prints no $f"; exit 1; }
done
mkdir -p "$DIR/images"
ffmpeg -loglevel error -f lavfi -i color=c=orange:s=64x64 -frames:v 1 "$DIR/images/hello.tga" || exit 1
# The project runs in a folder of its own, from the build's copies of the
# modules and shaders, as run-project.sh runs any project.
SUBJECT="$DIR/hello"
mkdir -p "$SUBJECT"
mv "$DIR/config.ini" "$DIR/main.xvlx" "$DIR/script" "$DIR/images" "$SUBJECT/"
bash "$ROOT/scripts/run-project.sh" --links-only "$SUBJECT" "$BUILD" || exit 1
cd "$SUBJECT"

if [ "$MODE" = project ]; then
  "$BIN/Startup" 2>"$DIR/stderr.txt" &
  APP=$!
  for _ in $(seq 600); do
    grep -q "Hello from Hello" log.txt 2>/dev/null && break
    kill -0 $APP 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM $APP 2>/dev/null
  wait $APP
  status=$?
  if ! grep -q "Hello from Hello" log.txt 2>/dev/null; then
    echo "the first project's script did not log its line"
    cat log.txt "$DIR/stderr.txt" 2>/dev/null
    exit 1
  fi
  if [ "$status" -ne 0 ] || grep -q . loglua.txt 2>/dev/null; then
    echo "the first project ran with errors (exit status $status)"
    cat log.txt loglua.txt "$DIR/stderr.txt" 2>/dev/null
    exit 1
  fi
  exit 0
fi

"$BIN/vlref" "$DIR/reference.md" 2>"$DIR/stderr.txt" || { cat log.txt "$DIR/stderr.txt" 2>/dev/null; exit 1; }
case "$MODE" in
  usage) echo "every script function and class method has its usage text" ;;
  write) cp "$DIR/reference.md" "$REFERENCE" && echo "wrote $REFERENCE" ;;
  reference)
    if ! diff -u "$REFERENCE" "$DIR/reference.md" >"$DIR/diff.txt"; then
      head -40 "$DIR/diff.txt"
      echo "docs/reference.md is not what the engine's registries give: run tools/vlref/check-docs.sh write build"
      exit 1
    fi ;;
  *) echo "unknown mode $MODE"; exit 2 ;;
esac
