#!/usr/bin/env bash
# Launch to window shown: the release vorlane against a bare Qt dialog, both
# on a private Xvfb, started alternately RUNS times; medians and their ratio.
#
#   bash bench/launch.sh [RUNS]      (after: cmake --preset release && cmake --build --preset release
#                                     and: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail

runs=${1:-21}
root=$(cd "$(dirname "$0")/.." && pwd)
vorlane=$root/build/release/src/app/vorlane
bare=$root/build/bench/bench/bare_dialog
timer=$root/build/bench/bench/bench_launch
for program in "$vorlane" "$bare" "$timer"; do
  [ -x "$program" ] || { echo "launch.sh: $program is not built (see the commands above)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "launch.sh: Xvfb is missing: apt-get install xvfb" >&2; exit 1; }
unset DISPLAY

work=$(mktemp -d -t vorlane-launch.XXXXXX)
mkdir -m 700 "$work/run" "$work/home"
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "launch.sh: Xvfb did not start: $(tail -n 3 "$work/xvfb.log")" >&2; exit 1; }

# Both programs alike: on X, with a home of their own and no session bus to
# wait for. The bare dialog goes last: it is the reference of the ratios.
echo "launch to window mapped, $runs runs each, alternately:"
env DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-bus" \
  "$timer" "$runs" "$vorlane" "$bare"
