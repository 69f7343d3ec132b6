#!/usr/bin/env bash
# What the real program costs while it does not play: its CPU over SECONDS
# and the streams it keeps in the sound server, after Stop and after a piece
# has ended by itself, beside a bare Qt dialog idle over the same time. On a
# private Xvfb and PulseAudio null sink (started and stopped here), driven by
# keys as a person would.
#
#   bash bench/idle.sh [SECONDS]   (after: cmake --preset release && cmake --build --preset release
#                                   and: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail

seconds=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
vorlane=$root/build/release/src/app/vorlane
bare=$root/build/bench/bench/bare_dialog
source "$root/bench/common.sh"
need_built "$vorlane" "$bare"
need_tools Xvfb xdotool pulseaudio pactl
bench_start xvfb pulse

# One organ note held for the given number of quarters, 480 ticks each, at
# 120 bpm: a two-byte delta-time.
write_note_file() { # quarters (1..31), file
  local delta
  delta=$(printf '%04x' $(( ($1 * 480 >> 7 | 0x80) << 8 | ($1 * 480 & 0x7f) )))
  printf '%b' '\x4d\x54\x68\x64\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0' \
    '\x4d\x54\x72\x6b\x00\x00\x00\x10' '\x00\xc0\x13\x00\x90\x3c\x7f' \
    "\\x${delta:0:2}\\x${delta:2:2}" '\x80\x3c\x00\x00\xff\x2f\x00' >"$2"
}
write_note_file 31 "$work/files/long.mid"   # 15.5 s
write_note_file 2 "$work/files/short.mid"   # 1 s

# CPU seconds of PID over the measured time, and the streams left in the server.
idle() { # what, pid
  local before after streams
  before=$(cpu_seconds "$2")
  sleep "$seconds"
  after=$(cpu_seconds "$2")
  streams=$(pactl list short sink-inputs | wc -l)
  awk -v w="$1" -v b="$before" -v a="$after" -v s="$seconds" -v n="$streams" \
    'BEGIN { printf "%-34s %.2f CPU s in %s s (%.1f %% of a core), %d stream(s) in the server\n", w, a - b, s, 100 * (a - b) / s, n }'
}

start_vorlane "$work" "$vorlane"
sleep 1  # the SoundFont loads
load_file "$work/files/long.mid"
press alt+p
sleep 2
echo "vorlane, while playing:            $(pactl list short sink-inputs | wc -l) stream(s) in the server"
press alt+s
sleep 1
idle "vorlane, after Stop:" "$app_pid"

load_file "$work/files/short.mid"
press alt+p
sleep 3  # the piece ends after 1 s
idle "vorlane, after the end of a piece:" "$app_pid"
stop_pid "$app_pid"
app_pid=

start_bare_dialog "$work" "$bare"
sleep 1
idle "a bare Qt dialog:" "$bare_pid"
