#!/usr/bin/env bash
# Peak memory (VmHWM) of the release vorlane: with its dialog shown, after its
# first Open of MIDI_FILE, and after playing it for a few seconds, beside its
# reference: a bare Qt dialog plus the fluidsynth command (with dynamic sample
# loading, as ours) playing the same file with the same SoundFont. On a
# private Xvfb and PulseAudio null sink (started and stopped here), driven by
# keys as a person would.
#
#   bash bench/memory.sh MIDI_FILE   (after: cmake --preset release && cmake --build --preset release
#                                     and: cmake --preset bench && cmake --build --preset bench;
#                                     the reference needs: sudo apt-get install fluidsynth)
#
# The file is copied into a temp folder first: loading writes the working copy
# beside it.
set -euo pipefail

[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: bash bench/memory.sh MIDI_FILE" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
vorlane=$root/build/release/src/app/vorlane
bare=$root/build/bench/bench/bare_dialog
soundfont=/usr/share/sounds/sf2/default-GM.sf2
source "$root/bench/common.sh"
need_built "$vorlane" "$bare"
need_tools Xvfb xdotool pulseaudio pactl fluidsynth
bench_start xvfb pulse
cp "$1" "$work/files/"
file=$work/files/$(basename "$1")

start_vorlane "$work" "$vorlane"
sleep 1  # the SoundFont, loading on its own thread, is in by now
echo "vorlane, dialog shown:                    $(peak_mb "$app_pid") MB"
load_file "$file"
sleep 0.5
echo "vorlane, after the first Open:            $(peak_mb "$app_pid") MB ($(basename "$file"), $(stat -c %s "$file") bytes)"
press alt+p
sleep 4
ours=$(peak_mb "$app_pid")
echo "vorlane, after playing it for 4 s:        $ours MB"
stop_pid "$app_pid"
app_pid=

# The same opened from the file manager (the file as argument): no file
# dialog is ever shown, which tells its share of the figures above.
rm -f "$work/files/temp_midi.mid"
start_vorlane "$work" "$vorlane" "$file"
sleep 1
press alt+p
sleep 4
echo "vorlane FILE, no file dialog, playing 4 s: $(peak_mb "$app_pid") MB"
stop_pid "$app_pid"
app_pid=

start_bare_dialog "$work" "$bare"
sleep 1
dialog_mb=$(peak_mb "$bare_pid")
echo "a bare Qt dialog:                         $dialog_mb MB"

# Not through in_server: $! must be fluidsynth's own id.
env -u DISPLAY HOME="$work/pulse-home" XDG_RUNTIME_DIR="$work/pulse-run" \
  fluidsynth -ni -q -a pulseaudio -o synth.dynamic-sample-loading=1 "$soundfont" "$file" >/dev/null 2>&1 &
synth_pid=$!
extra_pids+=("$synth_pid")
sleep 5  # started, and playing for about 4 s
synth_mb=$(peak_mb "$synth_pid")
echo "fluidsynth, dynamic samples, playing 4 s: $synth_mb MB"
awk -v o="$ours" -v d="$dialog_mb" -v s="$synth_mb" \
  'BEGIN { printf "vorlane playing against the two together: %.1f MB against %.1f MB, ratio %.2f\n", o, d + s, o / (d + s) }'
echo "SoundFont: $(readlink -f "$soundfont")"
