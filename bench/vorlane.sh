# Sourced by the benchmark scripts: the release vorlane on the private X and
# sound servers (tests/support/desktop.sh), driven by keys as a person would.
# There is no window manager, so the dialog gets the focus before each key.
#
#   start_vorlane WORK_DIR PROGRAM [ARG...]
#                                   starts it with a home of its own; sets
#                                   app_pid and dialog (its window)
#   start_bare_dialog WORK_DIR PROGRAM
#                                   the reference, started alike; sets bare_pid
#   press KEY                       e.g. alt+p
#   load_file FILE                  Alt+L, the file's path, Enter; waits for
#                                   the working copy beside it
#   cpu_seconds PID                 CPU time so far, all threads
#   peak_mb PID                     peak resident memory (VmHWM) so far
app_pid=
bare_pid=
dialog=

start_vorlane() {
  local work=$1 program=$2
  shift 2
  mkdir -p -m 700 "$work/app-home"
  env QT_QPA_PLATFORM=xcb HOME="$work/app-home" XDG_RUNTIME_DIR="$work/pulse-run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$program" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  dialog=$(timeout 15 xdotool search --sync --onlyvisible --name "^$VORLANE_WINDOW_TITLE\$" |
    head -n 1) || { echo "$(basename "$0"): the $VORLANE_WINDOW_TITLE dialog did not show" >&2; return 1; }
}

start_bare_dialog() {
  local work=$1 program=$2
  mkdir -p -m 700 "$work/app-home"
  env QT_QPA_PLATFORM=xcb HOME="$work/app-home" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$program" >/dev/null 2>&1 &
  bare_pid=$!
  timeout 15 xdotool search --sync --onlyvisible --name '^Bare dialog$' >/dev/null ||
    { echo "$(basename "$0"): the bare dialog did not show" >&2; return 1; }
}

press() {
  xdotool windowfocus --sync "$dialog" key "$1"
  sleep 0.3  # Qt clicks a button 100 ms after its Alt key
}

load_file() {
  local file=$1 chooser _
  # Gone first, so that the wait below sees this load's working copy.
  rm -f "$(dirname "$file")/temp_midi.mid"
  press alt+l
  chooser=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1) ||
    { echo "$(basename "$0"): Alt+L opened no file dialog" >&2; return 1; }
  xdotool windowfocus --sync "$chooser" type --delay 5 "$file"
  xdotool key Return
  for _ in $(seq 100); do
    [ -s "$(dirname "$file")/temp_midi.mid" ] && return 0
    sleep 0.1
  done
  echo "$(basename "$0"): $file was not loaded" >&2
  return 1
}

cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' "/proc/$1/stat"
}

peak_mb() {
  awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"
}
