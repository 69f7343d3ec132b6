#!/usr/bin/env bash
# End-to-end: drives the real vorlane with keys under Xvfb and listens to what
# it plays through a private PulseAudio server whose only sink is a null sink.
# No sound card and no desktop are touched. Besides what it hears, it checks
# that the idle program costs next to nothing and keeps no stream in the
# server, that Play and Stop take effect well within a second, that a server
# killed and restarted is played into again without a restart of the program,
# and that a stopped server (SIGSTOP) freezes nothing: the window answers, and
# Close ends the program at once. When the server dies or hangs, the stop box
# says so. A file of millions of notes at one tick ("black MIDI") holds up
# neither Stop nor the window. Channel 4, chosen by keys, is muted and comes
# back by ear while channel 9 plays on, and a click on the progress bar sounds
# the new place at once, a note held there included: each pitch heard apart
# through its own filter; in the view of the channels, Solo and Mute are
# heard alike, by keys alone. (The figures against the hard limits are the
# benchmarks' business: bench/latency.sh and bench/idle.sh.)
#
#   hear_playback.sh VORLANE_BINARY OUTPUT_DIR
#
# Exit 0 when it passes, 1 when it fails (with the levels, the logs and a
# screenshot in OUTPUT_DIR), 77 when this machine cannot run it.
set -Eeuo pipefail

vorlane=$1
output_dir=$2
# The private X and sound servers, and the dialog's title.
source "$(dirname "$0")/../support/desktop.sh"
# Only the X server started below is ever used, never a desktop's.
unset DISPLAY

skip() {
  echo "SKIPPED: $*"
  exit 77
}

for tool in Xvfb xdotool pulseaudio pactl parec sox import compare dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh installs it)"
done
for tool in at-spi-bus-launcher at-spi2-registryd; do
  [ -x "/usr/libexec/$tool" ] || skip "$tool is not installed (package at-spi2-core)"
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || skip "pyatspi is not installed (package python3-pyatspi)"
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
mkdir "$work/melody" "$work/channel9" "$work/dense" "$work/pitches"

recorder_pid=
app_pid=
accessibility_pids=()
reported=
failed_at=

stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# A process we started and the children it started (the AT-SPI launcher runs
# the accessibility bus), each by its id, the children first.
stop_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    kill "$child" 2>/dev/null || true
  done
  stop_pid "$1"
}

cleanup() {
  local status=$?
  # A step that went wrong in a way no check foresaw still says where.
  if ((status != 0 && status != 77)) && [ -z "$reported" ]; then
    report "unexpected error at ${failed_at:-exit status $status}"
  fi
  stop_pid "$recorder_pid"
  stop_pid "$app_pid"
  local pid
  for pid in "${accessibility_pids[@]}"; do stop_tree "$pid"; done
  stop_pulse
  stop_xvfb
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
# every half second, 16 times (8 s) unless told. Struck again and again, so
# that it is heard wherever in the file playing starts or goes on.
write_chord_file() { # channel, file, [strikes]
  local c
  c=$(printf '%x' "$1")
  local track=(00 "c$c" 13) strike
  for ((strike = 1; strike <= ${3:-16}; strike++)); do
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

# "Black MIDI": 2.5 million note-ons and note-offs at its first tick (20 MB),
# which FluidSynth hands to the synthesizer in one render call lasting
# many seconds; then a note a quarter later.
write_dense_file() { # file
  python3 - "$1" <<'PYTHON'
import struct, sys
pairs = 2_500_000
events = bytearray()
for pair in range(pairs):
    channel = pair % 15 if pair % 15 < 9 else pair % 15 + 1
    key = 21 + pair % 88
    events += bytes((0, 0x90 | channel, key, 100, 0, 0x80 | channel, key, 0))
events += bytes((0x83, 0x60, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0))
with open(sys.argv[1], "wb") as out:
    out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
    out.write(b"MTrk" + struct.pack(">I", len(events)) + events)
PYTHON
}

write_chord_file 0 "$work/melody/melody.mid"
write_chord_file 0 "$work/melody/brief.mid" 2  # ends after 1 s
# Channel index 8: its note-ons have status 0x98, the ones the rip silences.
# It is a melodic channel, so it sounds like the melody until ripped.
write_chord_file 8 "$work/channel9/channel9.mid"
write_dense_file "$work/dense/dense.mid"
# Told apart by pitch: channel 4 strikes A4 while channel 9 holds E5; and a
# song whose first half strikes A4 and whose second half holds one E5.
python3 "$(dirname "$0")/pitch_songs.py" channels "$work/pitches/channels.mid"
python3 "$(dirname "$0")/pitch_songs.py" halves "$work/pitches/halves.mid"

# --- A private X server, and a private PulseAudio with one null sink, each
# with a home and runtime folder of its own so that it never meets a desktop's
# server; their ids are ours to stop.
start_xvfb "$work" 2>"$work/xvfb-start.log" ||
  skip "Xvfb did not start: $(cat "$work/xvfb-start.log")"
sink=vorlane_e2e
start_pulse "$work" "$sink" 2>"$work/pulse-start.log" ||
  skip "the PulseAudio daemon did not start: $(cat "$work/pulse-start.log")"

# --- A session bus and an AT-SPI registry of its own, through which the
# stop box is read as a screen reader reads it. Only the registry and the
# reader get the accessibility bus's address: the program asks the session
# bus for it (Qt 6.4 handed the address never registers with the registry).
start_accessibility() {
  local address= _
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/run/bus" \
    >"$work/dbus.log" 2>&1 &
  accessibility_pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus"
  wait_for 10 dbus-send --session --dest=org.freedesktop.DBus --type=method_call \
    /org/freedesktop/DBus org.freedesktop.DBus.ListNames || return 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
  accessibility_pids+=($!)
  for _ in $(seq 100); do
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
      org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') || true
    [[ $address == unix:* ]] && break
    sleep 0.1
  done
  [[ $address == unix:* ]] || return 1
  AT_SPI_BUS_ADDRESS=$address /usr/libexec/at-spi2-registryd >"$work/registry.log" 2>&1 &
  accessibility_pids+=($!)
  accessibility_bus=$address
}
start_accessibility || skip "the session bus or AT-SPI did not start: $(tail -n 3 "$work/dbus.log" "$work/at-spi.log")"

# --- The program itself, on X (the test preset asks Qt for offscreen), its
# accessibility on for the reader.
env QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$vorlane" >"$work/app.log" 2>&1 &
app_pid=$!
main_window=$(timeout 15 xdotool search --sync --onlyvisible --name "^$VORLANE_WINDOW_TITLE\$" |
  head -n 1) || fail "the $VORLANE_WINDOW_TITLE dialog did not show"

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
  # Gone first, so that the wait below sees this load's working copy.
  rm -f "$(dirname "$file")/temp_midi.mid"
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
  # The song is read off the window's thread: the Load is over once Play is back.
  local waited
  waited=$(AT_SPI_BUS_ADDRESS=$accessibility_bus /usr/bin/python3 -B \
    "$(dirname "$0")/e2e_driver.py" enabled "$app_pid" Play 2>&1) ||
    fail "the Load of $file did not end: $waited"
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

# --- Timing from outside: a recording in the background, and the time at
# which its last sample had arrived, from which each sample's time follows
# (a little late, by the recording's own latency).
record_in_background() { # seconds, file
  (record "$1" "$2" && date +%s.%N >"$2.done") &
  recorder_pid=$!
  sleep 0.3 # it records before anything happens
}

# Seconds from the time `since` to the first or the last sample above -60 dBFS
# of a finished background recording; "none" when it has no such sample.
sound_time() { # first|last, since, recording
  od -An -v -t d2 -w2 "$3" |
    awk -v which="$1" -v since="$2" -v done="$(cat "$3.done")" -v rate="$rate" '
      { n++; if ($1 > 32 || $1 < -32) { if (!first) first = n; last = n } }
      END {
        i = which == "first" ? first : last
        if (!i) { print "none"; exit }
        printf "%.3f", done - (n - i) / rate - since
      }'
}

# Well under a second: the benchmark holds them to 100 ms on a quiet machine.
latency_limit=0.5
expect_latency() { # what, first|last, since, background recording
  wait "$recorder_pid" || true
  recorder_pid=
  [ -s "$4.done" ] || fail "$1: the recording did not finish"
  local took
  took=$(sound_time "$2" "$3" "$4")
  [ "$took" != none ] || fail "$1: nothing was heard"
  echo "$1: $took s"
  awk -v t="$took" -v m="$latency_limit" 'BEGIN { exit !(t <= m) }' ||
    fail "$1 took $took s (expected at most $latency_limit s)"
}

# While it does not play, the program keeps no stream in the server and
# spends next to nothing: at most 5 % of a core here, on a machine that may
# be busy (the benchmark holds it to 1 %); it spent over 25 % before the
# audio output closed with Stop.
idle_cpu_limit=0.25
expect_idle() { # what
  local streams before after spent
  streams=$(pactl list short sink-inputs | wc -l)
  ((streams == 0)) || fail "$1: $streams stream(s) left in the sound server"
  before=$(cpu_seconds)
  sleep 5
  after=$(cpu_seconds)
  spent=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.2f", a - b }')
  echo "$1: no stream, $spent CPU s in 5 s"
  awk -v s="$spent" -v m="$idle_cpu_limit" 'BEGIN { exit !(s <= m) }' ||
    fail "$1: the idle program spent $spent CPU s in 5 s (expected at most $idle_cpu_limit)"
}

cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' \
    "/proc/$app_pid/stat"
}

# The program says why playback stopped on its error output too; waits for the
# given number of such lines.
stops_reported() { (($(grep -c "playback stopped" "$work/app.log") >= $1)); }

# The stop box that says why the sound stopped, read through AT-SPI: its
# caption is the program's, and its text must begin with the words given;
# then Enter closes it.
expect_stop_box() { # what, words
  local box shown caption text
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^vorlane$' | head -n 1) ||
    fail "$1: no stop box"
  shown=$(AT_SPI_BUS_ADDRESS=$accessibility_bus /usr/bin/python3 -B \
    "$(dirname "$0")/e2e_driver.py" message-box "$app_pid" 2>&1) ||
    fail "$1: the stop box could not be read: $shown"
  caption=$(head -n 1 <<<"$shown")
  text=$(tail -n +2 <<<"$shown")
  echo "$1: the stop box \"$caption\" says: $text"
  [ "$caption" = vorlane ] || fail "$1: the stop box is captioned \"$caption\""
  [[ $text == "$2"* ]] || fail "$1: the stop box says \"$text\", expected \"$2...\""
  xdotool windowfocus --sync "$box" key Return
  wait_for 10 no_window '^vorlane$' || fail "$1: Enter did not close the stop box"
}

# --- The melody plays, and Stop silences it at once. (The first stream into
# a fresh null sink may wait a second to start, so the first Play is not timed.)
load "$work/melody/melody.mid"
press alt+p
record 2.5 "$work/melody-playing.raw"
expect_sound "melody playing" "$work/melody-playing.raw"
record_in_background 2 "$work/melody-stopping.raw"
stopped=$(date +%s.%N)
press alt+s
# Silent from then on: the recording goes on 1.7 s after Stop.
expect_latency "Stop to silence" last "$stopped" "$work/melody-stopping.raw"
expect_idle "after Stop"

# --- Play sounds at once: from the start of the file, where the first chord is.
load "$work/melody/melody.mid"
record_in_background 1.5 "$work/melody-starting.raw"
played=$(date +%s.%N)
press alt+p
expect_latency "Play to first sound" first "$played" "$work/melody-starting.raw"
press alt+s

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

press alt+s

# --- A piece that ends by itself leaves no stream and costs nothing.
load "$work/melody/brief.mid"
press alt+p
sleep 2.5
expect_idle "after the end of a piece"

# --- Black MIDI: while FluidSynth dispatches the burst, Stop answers at once,
# and so does the window: Load File's dialog opens at once after it. It took
# a minute before Stop stopped waiting for the render.
load "$work/dense/dense.mid"
press alt+p
# Timed from the stream that Play opens.
has_stream() { (($(pactl list short sink-inputs | wc -l) > 0)); }
wait_for 30 has_stream || fail "Play opened no stream on the dense file"
sleep 1.5 # into the burst
pressed=$(date +%s.%N)
press alt+s # Load File is given back once Stop has acted
press alt+l
timeout 10 xdotool search --sync --onlyvisible --name '^Open$' >/dev/null ||
  fail "Load File showed no file dialog after Stop on the dense file"
took=$(awk -v p="$pressed" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - p }')
echo "Stop and Load File on the dense file: the file dialog within $took s"
awk -v t="$took" 'BEGIN { exit !(t <= 2.0) }' || fail "Stop on the dense file took $took s"
xdotool key Escape
wait_for 10 no_window '^Open$' || fail "Escape did not close the file dialog"

# --- Mute by ear. Channel 4 chosen with the keyboard alone: Alt+H opens the
# chooser's list on channel 9, and the open list takes five Ups and Return
# (sent to it as they are: the dialog itself swallows keys without Alt).
a4=440
e5=659.255
settings="$work/home/.config/io.github.vorlane.Vorlane/vorlane.conf"
load "$work/pitches/channels.mid"
press alt+h
xdotool key --delay 40 Up Up Up Up Up Return
sleep 0.25
grep -qx 'channel=4' "$settings" 2>/dev/null ||
  fail "Alt+H, Up and Return did not choose channel 4 (settings: $(cat "$settings" 2>&1))"
press alt+p
sleep 1.5 # both pitches sound

# Waits for the background recording to end.
finish_recording() { # recording
  wait "$recorder_pid" || true
  recorder_pid=
  [ -s "$1.done" ] || fail "the recording $1 did not finish"
}
# Prints a pitch's "BEFORE AFTER GONE COMES" in a finished recording around
# the time `since` (tests/e2e/pitch_levels.py).
pitch_levels() { # recording, since, frequency
  python3 "$(dirname "$0")/pitch_levels.py" "$1" "$2" "$3" | cut -d ' ' -f 2-
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "none" && a <= b) }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
# Whether a level after stayed within 6 dB of the level before.
held_on() { at_least "$2" "$(awk -v b="$1" 'BEGIN { print b - 6 }')"; }
# Runs the command after the recording while 1.5 s are recorded from just
# before it; `acted` holds the time it ran.
record_while() { # recording, command...
  local recording=$1
  shift
  record_in_background 1.5 "$recording"
  acted=$(date +%s.%N)
  "$@"
  finish_recording "$recording"
}

# Ticks or unticks Mute while 1.5 s are recorded, and reads the levels of
# channel 4's A4 and channel 9's E5 around it (a4_before, a4_after, a4_gone,
# a4_comes; e5_before, e5_after).
toggle_mute_by_ear() { # recording
  record_while "$1" press alt+m
  read -r a4_before a4_after a4_gone a4_comes <<<"$(pitch_levels "$1" "$acted" $a4)"
  read -r e5_before e5_after _ _ <<<"$(pitch_levels "$1" "$acted" $e5)"
}

# Ticked: channel 4's A4 is gone at once, channel 9's E5 plays on. (The
# player drops what the sound server holds, so the piece jumps ahead by that.)
toggle_mute_by_ear "$work/mute-ticked.raw"
echo "Mute ticked: channel 4's A4 from $a4_before dB gone after $a4_gone s;" \
  "channel 9's E5 $e5_before dB before, $e5_after dB after"
at_least "$a4_before" -40 || fail "channel 4's A4 was not heard before Mute ($a4_before dB)"
at_most "$a4_gone" "$latency_limit" ||
  fail "Mute took $a4_gone s to silence channel 4 (expected at most $latency_limit s)"
held_on "$e5_before" "$e5_after" ||
  fail "Mute of channel 4 took channel 9 with it (E5 $e5_before dB before, $e5_after dB after)"

# Unticked: A4 comes back with channel 4's next note (every 250 ms), heard
# after what the sound server holds (190 ms): nothing is dropped here.
toggle_mute_by_ear "$work/mute-unticked.raw"
echo "Mute unticked: channel 4's A4 back after $a4_comes s at $a4_after dB;" \
  "channel 9's E5 $e5_before dB before, $e5_after dB after"
at_least "$a4_after" -40 || fail "channel 4's A4 did not come back after Mute ($a4_after dB)"
at_most "$a4_comes" "$(awk -v l="$latency_limit" 'BEGIN { print l + 0.45 }')" ||
  fail "channel 4 took $a4_comes s to come back after Mute"
held_on "$e5_before" "$e5_after" ||
  fail "channel 9 faltered as channel 4 came back (E5 $e5_before dB before, $e5_after dB after)"
press alt+s

# --- A jump by ear: a click at three quarters of the bar lands in the
# second half's one long E5, which sounds at once although it began long
# before; the first half's A4 is gone. The bar's place comes from its
# rectangle in dialog units (x 133, y 29, 153 x 9 of the form's 293 x 73),
# scaled to the dialog's size in pixels.
load "$work/pitches/halves.mid"
press alt+p
sleep 1.5 # the first half sounds
eval "$(xdotool getwindowgeometry --shell "$main_window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
bar_x=$((X + (133 * 4 + 153 * 3) * WIDTH / (4 * 293)))
bar_y=$((Y + (29 * 2 + 9) * HEIGHT / (2 * 73)))
xdotool mousemove --sync "$bar_x" "$bar_y"
record_while "$work/jump.raw" xdotool click 1
read -r _ e5_after _ e5_comes <<<"$(pitch_levels "$work/jump.raw" "$acted" $e5)"
read -r a4_before _ a4_gone _ <<<"$(pitch_levels "$work/jump.raw" "$acted" $a4)"
echo "A click at three quarters of the bar: E5 after $e5_comes s at $e5_after dB;" \
  "A4 from $a4_before dB gone after $a4_gone s"
at_least "$a4_before" -40 || fail "the first half's A4 was not heard before the click ($a4_before dB)"
at_least "$e5_after" -40 || fail "the second half's E5 was not heard after the click ($e5_after dB)"
at_most "$e5_comes" "$latency_limit" ||
  fail "the click took $e5_comes s to sound the second half (expected at most $latency_limit s)"
at_most "$a4_gone" "$latency_limit" || fail "the first half sounded on for $a4_gone s after the click"
press alt+s

# --- Solo and Mute in the view of the channels, by ear and by keys alone:
# Alt+N opens the view with the keys in it, on channel 4's row (the chosen
# channel); S solos the row's channel, M mutes it, the arrows move between
# rows. Each change is heard as Mute beside the chooser is.
load "$work/pitches/channels.mid"
press alt+n
press alt+p
sleep 1.5 # both pitches sound
# Records while KEYS are pressed, and reads both pitches' levels.
listen_while() { # name, keys...
  local name=$1 at
  shift
  record_in_background 1.5 "$work/$name.raw"
  at=$(date +%s.%N)
  xdotool windowfocus --sync "$main_window" key --delay 40 "$@"
  finish_recording "$work/$name.raw"
  read -r a4_before a4_after a4_gone a4_comes <<<"$(pitch_levels "$work/$name.raw" "$at" $a4)"
  read -r e5_before e5_after e5_gone e5_comes <<<"$(pitch_levels "$work/$name.raw" "$at" $e5)"
  echo "$name: A4 $a4_before -> $a4_after dB (gone after $a4_gone s, back after $a4_comes s);" \
    "E5 $e5_before -> $e5_after dB (gone after $e5_gone s, back after $e5_comes s)"
}
steady() { at_least "$2" "$(awk -v b="$1" 'BEGIN { print b - 6 }')"; }
listen_while solo-4 s
at_least "$e5_before" -40 || fail "channel 9's E5 was not heard before Solo ($e5_before dB)"
at_most "$e5_gone" "$latency_limit" ||
  fail "Solo on channel 4 took $e5_gone s to silence channel 9 (expected at most $latency_limit s)"
steady "$a4_before" "$a4_after" || fail "Solo on channel 4 took its own A4 away"
listen_while solo-4-off s
at_least "$e5_after" -40 || fail "channel 9 did not come back after Solo ($e5_after dB)"
listen_while mute-4-and-9 m Down m
at_most "$a4_gone" "$latency_limit" || fail "Mute did not silence channel 4 ($a4_gone s)"
at_most "$e5_gone" "$latency_limit" || fail "Mute did not silence channel 9 ($e5_gone s)"
listen_while unmute-4-and-9 m Up m
at_least "$a4_after" -40 || fail "channel 4 did not come back after Mute ($a4_after dB)"
at_least "$e5_after" -40 || fail "channel 9 did not come back after Mute ($e5_after dB)"
press alt+s
press alt+n # closed again: the later steps count on the window's closed size

# --- The sound server dies (SIGKILL) while playing and comes back: the
# program says so in its stop box, keeps running, and its next Play sounds in
# the new server.
load "$work/melody/melody.mid"
press alt+p
sleep 1
kill_pulse
wait_for 10 stops_reported 1 || fail "no word that playback stopped when the sound server died"
expect_stop_box "the sound server died" \
  "Playback stopped: the sound server closed the connection (PulseAudio: "
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with the sound server"
start_pulse "$work" "$sink" 2>>"$work/pulse-start.log" || fail "the sound server did not start again"
press alt+s
press alt+p
# The first stream into the new server's sink may wait a second to start.
record 3 "$work/melody-new-server.raw"
expect_sound "melody in the restarted sound server" "$work/melody-new-server.raw"

# --- The sound server stops (SIGSTOP) while playing: every write hangs. The
# program says so, its window keeps answering, and Close ends it at once.
kill -STOP "$pulse_pid"
wait_for 15 stops_reported 2 || fail "no word that playback stopped when the sound server hung"
expect_stop_box "the sound server hung" \
  "Playback stopped: the sound server has taken no sound for 4.0 s: it has stopped or hangs."
press alt+s
press alt+l
timeout 5 xdotool search --sync --onlyvisible --name '^Open$' >/dev/null ||
  fail "Load File showed no file dialog while the sound server hung"
xdotool key Escape
wait_for 10 no_window '^Open$' || fail "Escape did not close the file dialog"
press alt+p  # its new output hangs as it opens
closed=$(date +%s.%N)
xdotool windowfocus --sync "$main_window" key alt+c
gone() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 5 gone || fail "Close did not end the program while the sound server hung"
wait "$app_pid" || fail "the program ended with status $? on Close"
app_pid=
# At most 1 s on a quiet machine; 2 s here.
took=$(awk -v c="$closed" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - c }')
echo "Close while the sound server hung: the program ended within $took s"
awk -v t="$took" 'BEGIN { exit !(t <= 2.0) }' || fail "Close took $took s while the sound server hung"

echo "PASSED: heard the melody at once, silence at once after Stop and after Rip Melody;" \
  "idle and streamless after Stop and the end; Stop at once on black MIDI; channel 4" \
  "chosen by keys, muted and back by ear, channel 9 on throughout; a click on the bar" \
  "sounding the note held there at once; the stop box" \
  "said why when the server died and hung; played on after the server restarted;" \
  "answered and closed while it hung"
