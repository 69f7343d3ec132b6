#!/usr/bin/env bash
# Peak memory (VmHWM) of the release vorlane after its first Open: the real
# program on a private Xvfb, driven by keys as a user would (Alt+L, the file's
# path, Enter), with the desktop's General MIDI SoundFont.
#
#   bash bench/memory.sh MIDI_FILE   (after: cmake --preset release && cmake --build --preset release)
#
# The file is copied into a temp folder first: loading writes the working copy
# beside it.
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: bash bench/memory.sh MIDI_FILE" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
vorlane=$root/build/release/src/app/vorlane
[ -x "$vorlane" ] || { echo "memory.sh: $vorlane is not built (cmake --build --preset release)" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "memory.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
unset DISPLAY

work=$(mktemp -d -t vorlane-memory.XXXXXX)
mkdir -m 700 "$work/run" "$work/home" "$work/files"
cp "$1" "$work/files/"
file=$work/files/$(basename "$1")
xvfb_pid=
app_pid=
stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop_pid "$app_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/bench/xvfb.sh"
start_xvfb "$work"

env QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-bus" "$vorlane" >"$work/app.log" 2>&1 &
app_pid=$!
dialog=$(timeout 15 xdotool search --sync --onlyvisible --name '^Quillmere$' | head -n 1) ||
  { echo "memory.sh: the Quillmere dialog did not show" >&2; exit 1; }
sleep 1  # the SoundFont, loading on its own thread, is in by now
peak() { awk '/^VmHWM/ { printf "%.1f MB", $2 / 1024 }' "/proc/$app_pid/status"; }
echo "VmHWM with the dialog shown:     $(peak)"

# No window manager: the dialog gets the focus before each key.
xdotool windowfocus --sync "$dialog" key alt+l
sleep 0.3
chooser=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1) ||
  { echo "memory.sh: Alt+L opened no file dialog" >&2; exit 1; }
xdotool windowfocus --sync "$chooser" type --delay 5 "$file"
xdotool key Return
for _ in $(seq 100); do
  [ -s "$work/files/temp_midi.mid" ] && break
  sleep 0.1
done
[ -s "$work/files/temp_midi.mid" ] || { echo "memory.sh: the file was not loaded" >&2; exit 1; }
sleep 0.5
echo "VmHWM after the first Open of $(basename "$file") ($(stat -c %s "$file") bytes): $(peak)"
echo "SoundFont: $(readlink -f /usr/share/sounds/sf2/default-GM.sf2 2>/dev/null || echo '?')"
