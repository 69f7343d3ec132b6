# The private desktop the end-to-end tests and the benchmarks run the program
# on: an X server (Xvfb) and a PulseAudio server whose only sink is a null
# sink, so that no display, sound card or desktop server is ever touched.
#
# Sourced, it gives:
#   start_xvfb WORK_DIR         an X server on a display number it picks
#                               itself; exports DISPLAY, sets xvfb_pid. Returns
#                               1, with the server's last words on stderr, if
#                               it does not come up.
#   stop_xvfb
#   start_pulse WORK_DIR SINK   a PulseAudio server with a home and runtime
#                               folder of its own under WORK_DIR/pulse-*, in the
#                               foreground so that its id (pulse_pid) is the
#                               caller's to stop; exports PULSE_SERVER. Returns
#                               1, with the server's last words on stderr, if
#                               it does not come up within 10 s. It may be
#                               started again after stop_pulse or kill_pulse:
#                               the new server listens on the same socket, as
#                               a restarted desktop server does.
#   stop_pulse                  ends it (SIGTERM) and waits for it.
#   kill_pulse                  ends it the hard way (SIGKILL), as a crash would.
#   VORLANE_WINDOW_TITLE        the main dialog's title, as its form gives it,
#                               to find the window by.
#
# Run as a command, it runs another one on that desktop and stops both servers
# afterwards:
#   bash desktop.sh COMMAND [ARGUMENT...]
# COMMAND gets DISPLAY, PULSE_SERVER (sink "vorlane_e2e") and
# VORLANE_WINDOW_TITLE, and its exit status is this one's; 77 (skipped) when a
# server cannot run on this machine.
#
# A null sink that nobody reads sleeps for up to two seconds at a time, so a
# new stream waits that long to start and then plays slower than real time; a
# sound card's sink runs on the card's clock. So a reader of the sink's
# monitor, every 10 ms, runs beside the server (pulse_reader_pid) and keeps the
# sink running in real time.

xvfb_pid=
pulse_pid=
pulse_reader_pid=

VORLANE_WINDOW_TITLE=$(sed -n 's|.*<property name="windowTitle"><string[^>]*>\([^<]*\)</string>.*|\1|p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../src/app/vorlaneDlg.ui" | head -n 1)
export VORLANE_WINDOW_TITLE

start_xvfb() {
  local work=$1 _
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -s "$work/display" ]; then
    echo "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

start_pulse() {
  local work=$1 sink=$2 _
  mkdir -p -m 700 "$work/pulse-run" "$work/pulse-home"
  export PULSE_SERVER="unix:$work/pulse-run/native"
  # No DISPLAY: no X11 modules and no D-Bus autolaunch through X. Under root it
  # warns but runs.
  env -u DISPLAY HOME="$work/pulse-home" XDG_RUNTIME_DIR="$work/pulse-run" \
    PULSE_RUNTIME_PATH="$work/pulse-run/state" \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr \
    --load="module-null-sink sink_name=$sink" \
    --load="module-native-protocol-unix socket=$work/pulse-run/native auth-anonymous=1" \
    >>"$work/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
      parec --latency-msec=10 --device="$sink.monitor" >/dev/null 2>>"$work/pulseaudio.log" &
      pulse_reader_pid=$!
      return 0
    fi
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "PulseAudio did not start: $(tail -n 3 "$work/pulseaudio.log")" >&2
  return 1
}

stop_pulse_reader() {
  [ -n "$pulse_reader_pid" ] || return 0
  kill "$pulse_reader_pid" 2>/dev/null || true
  wait "$pulse_reader_pid" 2>/dev/null || true
  pulse_reader_pid=
}

stop_pulse() {
  [ -n "$pulse_pid" ] || return 0
  kill -CONT "$pulse_pid" 2>/dev/null || true  # a stopped server cannot end
  stop_pulse_reader
  kill "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  pulse_pid=
}

kill_pulse() {
  [ -n "$pulse_pid" ] || return 0
  kill -KILL "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  pulse_pid=
  stop_pulse_reader
}

# Run as a command: COMMAND on the private desktop.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  [ $# -ge 1 ] || { echo "usage: bash desktop.sh COMMAND [ARGUMENT...]" >&2; exit 2; }
  for tool in Xvfb pulseaudio pactl parec; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
  done
  unset DISPLAY WAYLAND_DISPLAY
  # Short: the PulseAudio socket lives here, and a unix socket path may not be
  # longer than 107 bytes.
  desktop_work=$(mktemp -d -t vorlane-desktop.XXXXXX)
  trap 'stop_pulse; stop_xvfb; rm -rf "$desktop_work"' EXIT
  start_xvfb "$desktop_work" || { echo "SKIPPED: the X server cannot run here"; exit 77; }
  start_pulse "$desktop_work" vorlane_e2e || { echo "SKIPPED: PulseAudio cannot run here"; exit 77; }
  "$@"
  exit $?
fi
