#!/usr/bin/env bash
# Dropouts: a held organ chord played for SECONDS by our player, then by the
# fluidsynth command (same SoundFont, FluidSynth's default 64-frame blocks and
# 1024-frame ones), into a private PulseAudio server's null sink (started and
# stopped here), while its monitor is recorded; each run of 1 ms or more of
# silence is a dropout. HOGS programs that spin on the CPU meanwhile make a
# busy machine busier. No sound card is touched.
#
#   bash bench/dropouts.sh [SECONDS] [HOGS]   (after: cmake --preset bench && cmake --build --preset bench;
#                                              the reference needs: sudo apt-get install fluidsynth)
set -euo pipefail

seconds=${1:-20}
hogs=${2:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/bench/bench/bench_dropouts
soundfont=/usr/share/sounds/sf2/default-GM.sf2
source "$root/bench/common.sh"
need_built "$bench"
need_tools pulseaudio pactl fluidsynth

bench_start pulse
"$bench" --write-chord "$work/chord.mid" $((seconds + 5))

spin() {
  extra_pids=()
  local _
  for _ in $(seq "$hogs"); do
    timeout $((seconds + 5)) sh -c 'while :; do :; done' &
    extra_pids+=($!)
  done
}
unspin() {
  ((${#extra_pids[@]} == 0)) || wait "${extra_pids[@]}" 2>/dev/null || true
  extra_pids=()
}

echo "A held chord for $seconds s, $hogs programs spinning on the CPU besides:"
spin
echo "  ours:                    $(in_server "$bench" vorlane_bench "$seconds" "$work/chord.mid")"
unspin
for period in 64 1024; do
  spin
  # Not through in_server: $! must be fluidsynth's own id.
  env -u DISPLAY HOME="$work/pulse-home" XDG_RUNTIME_DIR="$work/pulse-run" \
    fluidsynth -ni -q -a pulseaudio -z "$period" "$soundfont" "$work/chord.mid" >/dev/null 2>&1 &
  synth=$!
  result=$(in_server "$bench" vorlane_bench "$seconds" -)
  kill "$synth" 2>/dev/null || true
  wait "$synth" 2>/dev/null || true
  printf '  fluidsynth -z %-4s      %s\n' "$period:" "$result"
  unspin
done
