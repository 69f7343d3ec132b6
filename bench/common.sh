# Sourced first by every benchmark script: the checks and the clean-up they
# all need, so each script says only what it measures.
#
#   need_built PROGRAM...  each is built, or say so (the commands at the top
#                          of the script build it) and exit
#   need_tools TOOL...     each is on PATH, or say so and exit
#   stop_pid PID           end a process the script started, if it did
bench_name=$(basename "$0")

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
