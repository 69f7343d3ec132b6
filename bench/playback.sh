#!/usr/bin/env bash
# Playback cost: our player against the fluidsynth command, same MIDI file,
# same SoundFont, same output: a private PulseAudio server (started and
# stopped here) whose only sink is a null sink. No sound card is touched.
#
#   bash bench/playback.sh MIDI_FILE [SECONDS]  (after: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail

[ $# -ge 1 ] && [ -f "$1" ] || { echo "usage: bash bench/playback.sh MIDI_FILE [SECONDS]" >&2; exit 2; }
file=$(readlink -f "$1")
seconds=${2:-20}
soundfont=/usr/share/sounds/sf2/default-GM.sf2
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/bench/bench/bench_play
source "$root/bench/common.sh"
need_built "$bench"
need_tools fluidsynth pulseaudio pactl
[ -e "$soundfont" ] || { echo "playback.sh: no SoundFont at $soundfont" >&2; exit 1; }

bench_start pulse

# BENCH_WRAP: a command to run the benchmark under, e.g. "perf record --".
in_server ${BENCH_WRAP:-} "$bench" "$seconds" "$soundfont" "$file"
