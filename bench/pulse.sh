# Sourced by the benchmark scripts and the hearing test: a private PulseAudio
# server whose only sink is a null sink, so that no sound card and no desktop
# server is ever touched.
#
#   start_pulse WORK_DIR SINK   starts it with a home and runtime folder of its
#                               own under WORK_DIR/pulse-*, in the foreground so
#                               that its id (pulse_pid) is the caller's to stop;
#                               exports PULSE_SERVER. Returns 1, with the
#                               server's last words on stderr, if it does not
#                               come up within 10 s.
#   stop_pulse                  ends it (SIGTERM) and waits for it.
#   kill_pulse                  ends it the hard way (SIGKILL), as a crash would.
#   (Both also end the monitor's reader, below.)
#
# start_pulse may be called again after stop_pulse or kill_pulse: the new
# server listens on the same socket, as a restarted desktop server does.
#
# A null sink that nobody reads sleeps for up to two seconds at a time, so a
# new stream waits that long to start and then plays slower than real time; a
# sound card's sink runs on the card's clock. So a reader of the sink's
# monitor, every 10 ms, runs beside the server (pulse_reader_pid) and keeps the
# sink running in real time.
pulse_pid=
pulse_reader_pid=

start_pulse() {
  local work=$1 sink=$2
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
  local _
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
