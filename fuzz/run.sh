#!/usr/bin/env bash
# Builds the fuzz preset (clang's libFuzzer) and runs each fuzz target for the
# given number of seconds (default 60) from the committed seeds and regressions,
# plus the shared real MIDI files when the workspace has them beside the repo.
# The targets run side by side, one a core (each on one thread), and each one's
# output is shown when it ends. Further arguments go to libFuzzer, e.g.
# -jobs=2 -workers=2. Fails on any crash; the crashing input is left under
# build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

if ! command -v clang++ >/dev/null 2>&1; then
  echo "error: clang++ is missing; the fuzz targets need clang and libclang-rt-dev (bash scripts/setup.sh installs them)" >&2
  exit 1
fi

cmake --preset fuzz
cmake --build --preset fuzz

root="$PWD"
out="$root/build/fuzz"
inputs=("$root/fuzz/seeds" "$root/fuzz/regressions")
if [ -d "$root/../shared/midi" ]; then
  inputs+=("$root/../shared/midi")
fi
mkdir -p "$out/artifacts"

targets=(fuzz_smf_walk fuzz_player_open)
# New inputs go to the first folder, the scratch corpus; the real files are
# cut to 4 KiB, which keeps every kind of event while running ten times faster.
fuzz() {
  local target=$1
  shift
  mkdir -p "$out/corpus/$target"
  (cd "$out" && "$out/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict="$root/fuzz/smf.dict" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$@" "$out/corpus/$target" "${inputs[@]}") \
    >"$out/$target.log" 2>&1
}

failed=()
cores=$(nproc)
for ((first = 0; first < ${#targets[@]}; first += cores)); do
  batch=("${targets[@]:first:cores}")
  pids=()
  for target in "${batch[@]}"; do
    echo "== $target for ${seconds} s"
    fuzz "$target" "$@" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed+=("${batch[$i]}")
    fi
    echo "== ${batch[$i]}: its output"
    cat "$out/${batch[$i]}.log"
  done
done

if ((${#failed[@]} > 0)); then
  echo "error: fuzzing found a crash in: ${failed[*]}" >&2
  echo "The input is in $out/artifacts/; once fixed, commit it under fuzz/regressions/." >&2
  exit 1
fi
