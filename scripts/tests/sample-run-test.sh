#!/usr/bin/env bash
# run-project.sh given a sample of samples/ runs it as make demo does: from a
# copy prepared in the build folder, its pack built and its module beside it,
# so that it starts without a missing file or a script error and writes
# nothing into samples/.
# usage: sample-run-test.sh BUILD   (the build folder, absolute)
set -uo pipefail
BUILD="${1:?usage: sample-run-test.sh BUILD}"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
app=""
# Startup left running by a failed case goes with its process group.
trap '[ -n "$app" ] && kill -KILL -- "-$app" 2>/dev/null; rm -rf "$tmp"' EXIT
# A runtime folder of our own: the single-instance lock must not meet another run's.
export XDG_RUNTIME_DIR="$tmp" SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null VELMORA_NO_DIALOGS=1

# Every file and folder below samples/, with its size and time.
listing() { find "$ROOT/samples" -printf '%P %s %T@\n' | sort; }
listing >"$tmp/before"
RUN="$BUILD/run/project"
rm -rf "$RUN"

# Run from elsewhere, by a relative path, as a user types it.
cd "$ROOT/samples/.."
setsid bash "$ROOT/scripts/run-project.sh" samples/project "$BUILD" 2>"$tmp/stderr" &
app=$!
# The sample's script logs this line once its module answered, in the first frame.
for _ in $(seq 1200); do
  grep -q "Pulse: moving the bar of DemoDraw every frame" "$RUN/log.txt" 2>/dev/null && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
# As Ctrl+C in a terminal: the signal goes to the script and Startup together.
kill -TERM -- "-$app" 2>/dev/null
wait "$app"
status=$?
app=""

failed=0
if ! grep -q "Pulse: moving the bar of DemoDraw every frame" "$RUN/log.txt" 2>/dev/null; then
  echo "the sample did not run from $RUN with its module"
  failed=1
fi
if [ "$status" -ne 0 ]; then
  echo "run-project.sh exited with $status"
  failed=1
fi
if grep -E "Unable to|Script error|unknown library" "$tmp/stderr"; then
  echo "the sample ran with missing files or script errors"
  failed=1
fi
listing >"$tmp/after"
if ! diff "$tmp/before" "$tmp/after"; then
  echo "the run changed samples/"
  failed=1
fi
[ "$failed" = 0 ] || { echo "--- standard error"; cat "$tmp/stderr"; }
exit $failed
