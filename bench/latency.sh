#!/usr/bin/env bash
# Play to first sound and Stop to silence, heard through the monitor of a
# private PulseAudio server's null sink (started and stopped here), each beside
# a bare PulseAudio stream with the same buffer opened and freed the same way:
#  - the player, called in the benchmark's own process;
#  - the real program on a private Xvfb, its Play and Stop buttons clicked
#    with the mouse (a click acts on release), timed from the start of the
#    click's command;
#  - the same program driven by its Alt mnemonics (Alt+P, Alt+S), as a person
#    at the keyboard would, timed from the start of the key's command.
# No sound card is touched.
#
#   bash bench/latency.sh [ROUNDS]   (after: cmake --preset bench && cmake --build --preset bench
#                                     and: cmake --preset release && cmake --build --preset release)
set -euo pipefail

rounds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/bench/bench/bench_latency
vorlane=$root/build/release/src/app/vorlane
source "$root/bench/common.sh"
need_built "$bench" "$vorlane"
need_tools pulseaudio pactl Xvfb xdotool
bench_start pulse

in_server "$bench" vorlane_bench "$rounds"

# The real program. Its notes are 5 ms apart: a Play resumes where Stop left
# it, and meets a note at once.
start_xvfb "$work" || exit 1
start_vorlane "$work" "$vorlane"
sleep 1  # the SoundFont loads
"$bench" --write-notes "$work/files/notes.mid" 5
load_file "$work/files/notes.mid"
# The buttons' centres, from their rectangles in dialog units (the form's
# 293 x 73) scaled to the dialog's size in pixels.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
at() { echo "$((X + $1 * WIDTH / 293)) $((Y + $2 * HEIGHT / 73))"; }
in_server "$bench" vorlane_bench "$rounds" \
  "DISPLAY=$DISPLAY xdotool mousemove $(at 32 35) click 1" \
  "DISPLAY=$DISPLAY xdotool mousemove $(at 94 35) click 1" "vorlane clicked"
# By key: the dialog is given the focus once (there is no window manager to
# do it), so that each command is the key alone.
xdotool windowfocus --sync "$dialog"
in_server "$bench" vorlane_bench "$rounds" \
  "DISPLAY=$DISPLAY xdotool key alt+p" \
  "DISPLAY=$DISPLAY xdotool key alt+s" "vorlane by key"
