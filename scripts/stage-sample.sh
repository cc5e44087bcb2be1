#!/usr/bin/env bash
# Prepares a bundled sample (a folder of samples/) for a run, in a folder of
# its own outside the source tree: a fresh copy of the sample, with what lies
# in its packed/ folder put into the scrambled pack paks/sample.vlk (the
# program reads those files only from the pack), the sample's own module in
# modules/, and the built engine modules and shaders linked in by
# run-project.sh. Nothing is written into samples/.
# usage: stage-sample.sh NAME RUN [BUILD]
#   NAME   the sample's folder in samples/ (project, keldrin)
#   RUN    the folder to make; whatever it held is deleted first
#   BUILD  the build folder, absolute or relative to the source tree (build-demo)
set -uo pipefail
NAME="${1:?usage: stage-sample.sh NAME RUN [BUILD]}"
RUN="${2:?usage: stage-sample.sh NAME RUN [BUILD]}"
BUILD="${3:-build-demo}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
case "$BUILD" in
  /*) BUILD_DIR="$BUILD" ;;
  *) BUILD_DIR="$ROOT/$BUILD" ;;
esac
SAMPLE="$ROOT/samples/$NAME"
[ -f "$SAMPLE/config.ini" ] || { echo "samples/$NAME is no sample project" >&2; exit 2; }
for built in "$BUILD_DIR/bin/vlpak" "$BUILD_DIR/samplemodules"; do
  [ -e "$built" ] || { echo "$built is not built: run make demo (or make test with BUILD=build) first" >&2; exit 2; }
done

rm -rf "$RUN"
mkdir -p "$RUN"
cp -r "$SAMPLE/." "$RUN/"
if [ -d "$RUN/packed" ]; then
  "$BUILD_DIR/bin/vlpak" "$RUN/paks/sample.vlk" "$RUN/packed" --scramble >/dev/null || exit 1
  rm -rf "$RUN/packed"
fi
mkdir -p "$RUN/modules"
cp "$BUILD_DIR"/samplemodules/*.so "$RUN/modules/" || exit 1
bash "$ROOT/scripts/run-project.sh" --links-only "$RUN" "$BUILD"
