#!/usr/bin/env bash
# Memory over many Loads (bench_soak): the real dialog loading MIDI_FILE 150
# times through Qt's file dialog, against Qt's own QFileDialog::getOpenFileName
# asked as often, each in a process of its own on a private Xvfb.
#
#   bash bench/soak.sh MIDI_FILE   (after: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: bash bench/soak.sh MIDI_FILE" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
soak=$root/build/bench/bench/bench_soak
source "$root/bench/common.sh"
need_built "$soak"
need_tools Xvfb
bench_start xvfb

# Both alike: on X, with a home of their own and no session bus to wait for.
for reference in "" --qt-dialog; do
  env QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-bus" "$soak" $reference "$1"
done
