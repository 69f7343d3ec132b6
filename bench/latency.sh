#!/usr/bin/env bash
# Play to first sound and Stop to silence, heard through the monitor of a
# private PulseAudio server's null sink (started and stopped here), each beside
# a bare PulseAudio stream with the same buffer opened and freed the same way:
#  - the player, called in the benchmark's own process;
#  - the real program on a private Xvfb, its Play and Stop buttons clicked
#    with the mouse (a click acts on release), timed from the start of the
#    click's command;
#  - the same program driven by its Alt mnemonics (Alt+P, Alt+S), as a person
#    at the keyboard would, timed from the start of the key's command;
#  - by pitch, in the same program: Mute ticked by key (Alt+M) to the silence
#    of the chosen channel (channel 4's A4, while channel 9's E5 plays on),
#    and a click on the progress bar to the sound of the new place (the E5
#    held through the second half of a piece whose first half strikes A4),
#    each beside a bare stream with the player's buffer dropping what it
#    holds (bench_pitch_latency); and Solo and Mute by key in the view of the
#    channels, likewise.
# No sound card is touched.
#
#   bash bench/latency.sh [ROUNDS]   (after: cmake --preset bench && cmake --build --preset bench
#                                     and: cmake --preset release && cmake --build --preset release)
set -euo pipefail

rounds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/bench/bench/bench_latency
pitch_bench=$root/build/bench/bench/bench_pitch_latency
vorlane=$root/build/release/src/app/vorlane
source "$root/bench/common.sh"
need_built "$bench" "$pitch_bench" "$vorlane"
need_tools pulseaudio pactl Xvfb xdotool python3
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

# Mute by key. Channel 4 is chosen with the keyboard, as in the hearing test:
# Alt+H opens the chooser's list on channel 9, five Ups and Return.
songs=$root/tests/e2e/pitch_songs.py
python3 "$songs" channels "$work/files/channels.mid"
python3 "$songs" halves "$work/files/halves.mid"
load_file "$work/files/channels.mid"
press alt+h
xdotool key --delay 40 Up Up Up Up Up Return
sleep 0.3
press alt+p
sleep 1.5
xdotool windowfocus --sync "$dialog"
in_server "$pitch_bench" vorlane_bench "$rounds" gone 440 \
  "DISPLAY=$DISPLAY xdotool key alt+m" "DISPLAY=$DISPLAY xdotool key alt+m" \
  "vorlane by key Mute to silence:"
press alt+s

# Solo and Mute in the view of the channels, by key: Alt+N opens it with the
# keys in it, on the chosen channel 4's row. S solos channel 4, which takes
# channel 9's E5 away; M mutes channel 4, which takes its A4 away.
press alt+n
press alt+p
sleep 1.5
xdotool windowfocus --sync "$dialog"
in_server "$pitch_bench" vorlane_bench "$rounds" gone 659.255 \
  "DISPLAY=$DISPLAY xdotool key s" "DISPLAY=$DISPLAY xdotool key s" \
  "vorlane view, Solo 4 to the silence of 9:"
in_server "$pitch_bench" vorlane_bench "$rounds" gone 440 \
  "DISPLAY=$DISPLAY xdotool key m" "DISPLAY=$DISPLAY xdotool key m" \
  "vorlane view, Mute to silence:"
press alt+s
press alt+n

# A click at three quarters of the bar lands in the held E5; one at a
# quarter goes back to the A4s. The bar's rectangle is x 133, y 29, 153 x 9.
load_file "$work/files/halves.mid"
press alt+p
sleep 1.5
in_server "$pitch_bench" vorlane_bench "$rounds" comes 659.255 \
  "DISPLAY=$DISPLAY xdotool mousemove $(at 248 33) click 1" \
  "DISPLAY=$DISPLAY xdotool mousemove $(at 171 33) click 1" \
  "vorlane clicked, bar to sound:"
press alt+s
