#!/usr/bin/env bash
# Builds the fuzz preset (clang's libFuzzer) and runs each fuzz target for the
# given number of seconds (default 60) from the committed seeds and regressions,
# plus the shared real MIDI files when the workspace has them beside the repo.
# Further arguments go to libFuzzer, e.g. -jobs=2 -workers=2. Fails on any crash;
# the crashing input is left under build/fuzz/artifacts/.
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

failed=()
for target in fuzz_smf_walk fuzz_player_open; do
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds} s"
  # New inputs go to the first folder, the scratch corpus; the real files are
  # cut to 4 KiB, which keeps every kind of event while running ten times faster.
  if ! (cd "$out" && "$out/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -dict="$root/fuzz/smf.dict" -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$target-" "$@" "$corpus" "${inputs[@]}"); then
    failed+=("$target")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "error: fuzzing found a crash in: ${failed[*]}" >&2
  echo "The input is in $out/artifacts/; once fixed, commit it under fuzz/regressions/." >&2
  exit 1
fi
