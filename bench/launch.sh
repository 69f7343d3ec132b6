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
source "$root/bench/common.sh"
need_built "$vorlane" "$bare" "$timer"
need_tools Xvfb
bench_start xvfb

# Both programs alike: on X, with a home of their own and no session bus to
# wait for. The bare dialog goes last: it is the reference of the ratios.
echo "launch to window mapped, $runs runs each, alternately:"
env QT_QPA_PLATFORM=xcb HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-bus" \
  "$timer" "$runs" "$vorlane" "$bare"
