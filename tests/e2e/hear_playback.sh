#!/usr/bin/env bash
# End-to-end: drives the real vorlane with keys under Xvfb and listens to what
# it plays through a private PulseAudio server whose only sink is a null sink.
# No sound card and no desktop are touched.
#
#   hear_playback.sh VORLANE_BINARY OUTPUT_DIR
#
# Exit 0 when it passes, 1 when it fails (with the levels, the logs and a
# screenshot in OUTPUT_DIR), 77 when this machine cannot run it.
set -Eeuo pipefail

vorlane=$1
output_dir=$2
# Only the X server started below is ever used, never a desktop's.
unset DISPLAY

skip() {
  echo "SKIPPED: $*"
  exit 77
}

for tool in Xvfb xdotool pulseaudio pactl parec sox import compare; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done
[ -x "$vorlane" ] || {
  echo "FAILED: no program at $vorlane"
  exit 1
}

rm -rf "$output_dir"
mkdir -p "$output_dir"
# Short, private and removed at the end; the PulseAudio socket lives here too,
# and a unix socket path may not be longer than 107 bytes.
work=$(mktemp -d -t vorlane-e2e.XXXXXX)
mkdir -m 700 "$work/run" "$work/home"
mkdir "$work/melody" "$work/channel9"

xvfb_pid=
pulse_pid=
app_pid=
reported=
failed_at=

stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

cleanup() {
  local status=$?
  # A step that went wrong in a way no check foresaw still says where.
  if ((status != 0 && status != 77)) && [ -z "$reported" ]; then
    report "unexpected error at ${failed_at:-exit status $status}"
  fi
  stop_pid "$app_pid"
  stop_pid "$pulse_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'failed_at="line $LINENO: $BASH_COMMAND"' ERR

# Everything that shows why a run failed goes to the output folder, which
# outlives the temp folder.
report() {
  reported=1
  echo "FAILED: $*"
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$output_dir/screen.png" 2>/dev/null || true
  fi
  cp "$work"/*.log "$output_dir"/ 2>/dev/null || true
  echo "--- program output (tail)"
  tail -n 20 "$work/app.log" 2>/dev/null || true
  echo "--- screenshot and logs in $output_dir"
}

fail() {
  report "$@"
  exit 1
}

# Polls a command until it succeeds; false after the given number of seconds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# --- The MIDI files, made here so that the test says what it plays.
put_bytes() {
  local b
  for b in "$@"; do printf '%b' "\\x$b"; done
}

# A format-0 file, 480 ticks a quarter at the default 120 bpm: a loud C-E-G
# chord on an organ (program 19) on the given channel (0-15), struck anew
# every half second for 8 s. Struck again and again, so that it is heard
# wherever in the file playing starts or goes on.
write_chord_file() {
  local c
  c=$(printf '%x' "$1")
  local track=(00 "c$c" 13) strike
  for strike in {1..16}; do
    # 40 ticks of rest before each chord but the first, held for 440 (0x83 0x38).
    track+=("$( ((strike == 1)) && echo 00 || echo 28)")
    track+=("9$c" 3c 7f 00 "9$c" 40 7f 00 "9$c" 43 7f)
    track+=(83 38 "8$c" 3c 00 00 "8$c" 40 00 00 "8$c" 43 00)
  done
  track+=(00 ff 2f 00)
  local length
  length=$(printf '%08x' ${#track[@]})
  {
    put_bytes 4d 54 68 64 00 00 00 06 00 00 00 01 01 e0
    put_bytes 4d 54 72 6b "${length:0:2}" "${length:2:2}" "${length:4:2}" "${length:6:2}"
    put_bytes "${track[@]}"
  } >"$2"
}

write_chord_file 0 "$work/melody/melody.mid"
# Channel index 8: its note-ons have status 0x98, the ones the rip silences.
# It is a melodic channel, so it sounds like the melody until ripped.
write_chord_file 8 "$work/channel9/channel9.mid"

# --- A private X server on a display number it picks itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# Waits until it has told the number, or has given up.
xvfb_settled() { test -s "$work/display" || ! kill -0 "$xvfb_pid"; }
wait_for 10 xvfb_settled || true
test -s "$work/display" || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# --- A private PulseAudio with one null sink. It gets a home and runtime
# folder of its own so that it never meets a desktop's server, and it runs in
# the foreground so that its id is ours to stop. Under root it warns but runs.
sink=vorlane_e2e
export PULSE_SERVER="unix:$work/run/pulse.sock"
# No DISPLAY: no X11 modules and no D-Bus autolaunch through X.
env -u DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
  --load="module-null-sink sink_name=$sink" \
  --load="module-native-protocol-unix socket=$work/run/pulse.sock auth-anonymous=1" \
  >"$work/pulseaudio.log" 2>&1 &
pulse_pid=$!
# Waits until it answers, or has given up.
pulse_settled() { pactl info || ! kill -0 "$pulse_pid"; }
wait_for 10 pulse_settled || true
pactl info >/dev/null 2>&1 ||
  skip "the PulseAudio daemon did not start: $(tail -n 3 "$work/pulseaudio.log")"

# --- The program itself, on X (the test preset asks Qt for offscreen). There
# is no session bus; an address that leads nowhere keeps D-Bus from
# autolaunching one that would outlive the test.
env QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/no-bus" \
  "$vorlane" >"$work/app.log" 2>&1 &
app_pid=$!
main_window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Quillmere$' | head -n 1) ||
  fail "the Quillmere dialog did not show"

# There is no window manager to hand the keyboard back to the dialog when a
# file dialog or message box closes, so each key is sent after focusing the
# dialog, as a window manager would. Qt clicks a button 100 ms after its Alt
# key (it shows the press first), so a key right behind it could still find
# its own button disabled: hence the short pause after each key.
press() {
  kill -0 "$app_pid" 2>/dev/null || fail "the program has ended (before $1)"
  xdotool windowfocus --sync "$main_window" key "$1"
  sleep 0.25
}

no_window() { ! xdotool search --onlyvisible --name "$1"; }

load() {
  local file=$1
  press alt+l
  local chooser
  chooser=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1) ||
    fail "Alt+L did not open the file dialog"
  # The file-name field has the focus; a full path and Enter choose the file.
  xdotool windowfocus --sync "$chooser" type --delay 5 "$file"
  xdotool key Return
  wait_for 10 no_window '^Open$' || fail "the file dialog did not close for $file"
  wait_for 10 test -s "$(dirname "$file")/temp_midi.mid" ||
    fail "no working copy beside $file"
}

# --- Listening: the null sink's monitor, 16-bit mono, as many bytes as the
# seconds asked for; head ends the recording, timeout guards against a stall.
rate=44100
record() {
  local seconds=$1 file=$2
  local bytes
  bytes=$(awk -v s="$seconds" -v r="$rate" 'BEGIN { printf "%d", s * r * 2 }')
  timeout 15 parec --device="$sink.monitor" --format=s16le --rate="$rate" --channels=1 \
    --latency-msec=20 2>>"$work/parec.log" | head -c "$bytes" >"$file" || true
  [ "$(stat -c %s "$file")" -eq "$bytes" ] ||
    fail "recorded only $(stat -c %s "$file") of $bytes bytes from the null sink"
}

# Prints "rms peak" (0..1 of full scale) of a recording, from sox's stat,
# after skipping the given seconds at its start.
levels() {
  sox -t raw -r "$rate" -e signed-integer -b 16 -c 1 "$1" -n trim "$2" stat 2>&1 |
    awk '/^RMS +amplitude/ { rms = $3 } /^Maximum amplitude/ { peak = $3 }
         END { printf "%s %s", rms, peak }'
}

# Loud enough: the organ chord measures about 0.03 RMS; silence is exact zeros
# from FluidSynth, so anything above -60 dBFS is sound.
audible_rms=0.005
silent_peak=0.001

expect_sound() { # what, recording
  local rms peak
  read -r rms peak <<<"$(levels "$2" 0)"
  echo "$1: RMS $rms, peak $peak"
  awk -v r="$rms" -v m="$audible_rms" 'BEGIN { exit !(r >= m) }' ||
    fail "$1 is not audible (RMS $rms, expected at least $audible_rms)"
}

expect_silence() { # what, recording, seconds skipped for the sink's latency, optional note
  local rms peak
  read -r rms peak <<<"$(levels "$2" "$3")"
  echo "$1: RMS $rms, peak $peak${4:+ $4}"
  awk -v p="$peak" -v m="$silent_peak" 'BEGIN { exit !(p < m) }' ||
    fail "$1 is not silent (peak $peak, expected below $silent_peak)"
}

# --- The melody plays, and Stop silences it.
load "$work/melody/melody.mid"
press alt+p
record 2.5 "$work/melody-playing.raw"
expect_sound "melody playing" "$work/melody-playing.raw"
press alt+s
# What was already in the sink's buffers still reaches the monitor for a
# moment after Stop; after that it must be quiet.
record 2 "$work/melody-stopped.raw"
expect_silence "melody after Stop" "$work/melody-stopped.raw" 0.5 "(from 0.5 s on)"

# --- Notes on channel 9 sound while the file is as it was, so the silence
# after the rip below means something.
load "$work/channel9/channel9.mid"
press alt+p
record 2 "$work/channel9-playing.raw"
expect_sound "channel 9 before the rip" "$work/channel9-playing.raw"
press alt+s

# --- Rip Melody, close its message box, play the ripped working copy.
press alt+r
message_box=$(timeout 10 xdotool search --sync --onlyvisible --name '^vorlane$' | head -n 1) ||
  fail "Alt+R showed no message box"
xdotool windowfocus --sync "$message_box" key Return
wait_for 10 no_window '^vorlane$' || fail "Enter did not close the message box"
cmp -s "$work/channel9/channel9.mid" "$work/channel9/temp_midi.mid" &&
  fail "Rip Melody left the working copy as it was"
press alt+p
record 2.5 "$work/channel9-ripped.raw"
expect_silence "channel 9 after the rip" "$work/channel9-ripped.raw" 0
# Silence means little if Play did nothing: the progress bar must be moving.
import -window "$main_window" "$work/ripped-a.png"
sleep 1
import -window "$main_window" "$work/ripped-b.png"
changed=$(compare -metric AE "$work/ripped-a.png" "$work/ripped-b.png" null: 2>&1 || true)
changed=${changed%% *}
echo "channel 9 after the rip: $changed pixels of the dialog changed in 1 s"
if ! [[ $changed =~ ^[0-9]+$ ]] || ((changed == 0)); then
  fail "the ripped file is not playing: the dialog did not change"
fi

echo "PASSED: heard the melody, silence after Stop and after Rip Melody"
