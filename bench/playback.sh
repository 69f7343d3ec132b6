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
[ -x "$bench" ] || { echo "playback.sh: $bench is not built (cmake --build --preset bench)" >&2; exit 1; }
if ! command -v fluidsynth >/dev/null; then
  echo "playback.sh: the fluidsynth command, the reference of this benchmark, is missing." >&2
  echo "Install it first: sudo apt-get install fluidsynth" >&2
  exit 1
fi
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "playback.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -e "$soundfont" ] || { echo "playback.sh: no SoundFont at $soundfont" >&2; exit 1; }

work=$(mktemp -d -t vorlane-play.XXXXXX)
mkdir -m 700 "$work/run" "$work/home"
pulse_pid=
cleanup() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# In the foreground, so that its id is ours to stop; a home and runtime folder
# of its own, so that it never meets a desktop's server.
export PULSE_SERVER="unix:$work/run/pulse.sock"
env -u DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
  --load="module-null-sink sink_name=vorlane_bench" \
  --load="module-native-protocol-unix socket=$work/run/pulse.sock auth-anonymous=1" \
  >"$work/pulseaudio.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pulse_pid" 2>/dev/null || break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "playback.sh: PulseAudio did not start: $(tail -n 3 "$work/pulseaudio.log")" >&2; exit 1; }

# BENCH_WRAP: a command to run the benchmark under, e.g. "perf record --".
env -u DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  ${BENCH_WRAP:-} "$bench" "$seconds" "$soundfont" "$file"
