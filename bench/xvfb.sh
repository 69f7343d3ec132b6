# Sourced by the benchmark scripts: start_xvfb WORK_DIR starts a private X
# server on a display number it picks itself, sets xvfb_pid (for the caller's
# cleanup) and DISPLAY, and fails with the server's last words if it does not
# come up.
start_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "$(basename "$0"): Xvfb did not start: $(tail -n 3 "$work/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
}
