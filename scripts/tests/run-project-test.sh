#!/usr/bin/env bash
# run-project.sh sent a termination signal with its whole process group (as
# Ctrl+C in a terminal sends SIGINT to it) waits for Startup and exits with
# Startup's status. A stand-in Startup records the signal and exits with a
# start-up error code.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
groups=()
# A stand-in left running by a failed case goes with its process group.
trap 'for g in "${groups[@]}"; do kill -KILL -- "-$g" 2>/dev/null; done; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build/bin/modules" "$tmp/build/bin/shaders"
: >"$tmp/build/bin/modules/VLD3D.so"
cat >"$tmp/build/bin/Startup" <<'STARTUP'
#!/usr/bin/env bash
trap 'echo TERM >>signals; exit 6' TERM
trap 'echo INT >>signals; exit 6' INT
echo started >started
while :; do sleep 0.05; done
STARTUP
chmod +x "$tmp/build/bin/Startup"
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen

failed=0
for signal in TERM INT; do
  project="$tmp/$signal"
  mkdir -p "$project"
  : >"$project/config.ini"
  # A job started in the background of a script ignores SIGINT; a terminal's job does not.
  setsid env --default-signal=INT bash "$ROOT/scripts/run-project.sh" "$project" "$tmp/build" 2>"$project/stderr" &
  group=$!
  groups+=("$group")
  for _ in $(seq 200); do [ -f "$project/started" ] && break; sleep 0.05; done
  if [ ! -f "$project/started" ]; then
    echo "$signal: Startup did not start"
    failed=1
    continue
  fi
  kill -"$signal" -- "-$group"
  for _ in $(seq 200); do kill -0 "$group" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$group" 2>/dev/null; then
    echo "$signal: run-project.sh still runs after the signal"
    failed=1
    continue
  fi
  wait "$group"
  status=$?
  if [ "$status" -ne 6 ]; then
    echo "$signal: run-project.sh exited $status, expected Startup's 6"
    failed=1
  fi
  if [ "$(head -1 "$project/signals" 2>/dev/null)" != "$signal" ]; then
    echo "$signal: Startup did not get the signal"
    failed=1
  fi
  if ! grep -q "Startup exited with status 6" "$project/stderr"; then
    echo "$signal: no closing line: $(cat "$project/stderr")"
    failed=1
  fi
done
exit $failed
