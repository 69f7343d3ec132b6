# Sourced first by every benchmark script: the checks, the private desktop
# and the clean-up they all need, so each script says only what it measures.
# The script sets `root` (the source tree) before sourcing this.
#
#   need_built PROGRAM...  each is built, or say so (the commands at the top
#                          of the script build it) and exit
#   need_tools TOOL...     each is on PATH, or say so and exit
#   bench_start [xvfb] [pulse]
#                          a private work folder, $work, with run/, home/ and
#                          files/ in it; with xvfb a private X server, with
#                          pulse a private PulseAudio server whose only sink is
#                          the null sink vorlane_bench (tests/support/desktop.sh);
#                          the helpers of bench/vorlane.sh; and one clean-up at
#                          exit: the programs started through them (app_pid,
#                          bare_pid, and every id in extra_pids), then the
#                          servers, then the folder
#   in_server COMMAND...   COMMAND as a client of the private sound server,
#                          with no display
#   stop_pid PID           end a process the script started, if it did
bench_name=$(basename "$0")
work=
extra_pids=()

need_built() {
  local program
  for program; do
    [ -x "$program" ] || {
      echo "$bench_name: $program is not built (see the commands at the top of bench/$bench_name)" >&2
      exit 1
    }
  done
}

need_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || {
      echo "$bench_name: $tool is missing (bash scripts/setup.sh installs it)" >&2
      exit 1
    }
  done
}

stop_pid() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

bench_cleanup() {
  local pid
  stop_pid "$app_pid"
  stop_pid "$bare_pid"
  for pid in "${extra_pids[@]}"; do
    stop_pid "$pid"
  done
  stop_pulse
  stop_xvfb
  rm -rf "$work"
}

bench_start() {
  local server
  # Only the private servers are ever used, never a desktop's.
  unset DISPLAY WAYLAND_DISPLAY
  # Short: the PulseAudio socket lives here, and a unix socket path may not be
  # longer than 107 bytes.
  work=$(mktemp -d -t "vorlane-${bench_name%.sh}.XXXXXX")
  mkdir -m 700 "$work/run" "$work/home"
  mkdir "$work/files"
  source "$root/tests/support/desktop.sh"
  source "$root/bench/vorlane.sh"
  trap bench_cleanup EXIT
  for server; do
    case $server in
      xvfb) start_xvfb "$work" || exit 1 ;;
      pulse) start_pulse "$work" vorlane_bench || exit 1 ;;
      *) echo "$bench_name: bench_start knows no server $server" >&2; exit 2 ;;
    esac
  done
}

in_server() {
  env -u DISPLAY HOME="$work/pulse-home" XDG_RUNTIME_DIR="$work/pulse-run" "$@"
}
