#!/usr/bin/env bash
# vorlane-rip's render of a healthy song against the fluidsynth command's render
# of the same ripped copy with the same SoundFont: the same length within 0.1 s
# and the same RMS level within 0.5 dB, as measured by sox.
#
#   render_matches_fluidsynth.sh VORLANE_RIP MIDI_FILE
#
# Exit 0 when both match, 1 when they do not, 77 when the fluidsynth command,
# sox, the SoundFont or the MIDI file is missing here.
set -euo pipefail

program=$1
song=$2
soundfont=/usr/share/sounds/sf2/default-GM.sf2

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v fluidsynth >/dev/null || skip "the fluidsynth command is missing (scripts/setup.sh installs it)"
command -v sox >/dev/null || skip "sox is missing (scripts/setup.sh installs it)"
[ -e "$soundfont" ] || skip "no SoundFont at $soundfont (scripts/setup.sh installs timgm6mb-soundfont)"
[ -f "$song" ] || skip "no $song: the shared MIDI folder is not in this workspace"

work=$(mktemp -d -t vorlane-render.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$song" "$work/song.mid"

"$program" --quiet --render "$work/song.mid"
fluidsynth -ni -q -F "$work/reference.wav" -r 44100 "$soundfont" "$work/song_01.mid" >/dev/null

length() { soxi -D "$1"; }
rms_db() { sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'; }
ours_length=$(length "$work/song_01.wav")
their_length=$(length "$work/reference.wav")
ours_rms=$(rms_db "$work/song_01.wav")
their_rms=$(rms_db "$work/reference.wav")
echo "vorlane-rip: ${ours_length} s, RMS ${ours_rms} dB"
echo "fluidsynth:  ${their_length} s, RMS ${their_rms} dB"
if cmp -s "$work/song_01.wav" "$work/reference.wav"; then
  echo "The two files are identical, byte for byte."
fi

awk -v a="$ours_length" -v b="$their_length" -v x="$ours_rms" -v y="$their_rms" 'BEGIN {
  d = a - b; if (d < 0) d = -d
  r = x - y; if (r < 0) r = -r
  if (d > 0.1) { printf "FAILED: the lengths differ by %.3f s, more than 0.1 s\n", d; bad = 1 }
  if (r > 0.5) { printf "FAILED: the RMS levels differ by %.2f dB, more than 0.5 dB\n", r; bad = 1 }
  if (!bad) printf "PASSED: lengths %.3f s apart, RMS levels %.2f dB apart\n", d, r
  exit bad
}'
