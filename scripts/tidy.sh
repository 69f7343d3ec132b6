#!/usr/bin/env bash
# Runs clang-tidy with the project's checks (.clang-tidy) over every source file
# of the program and its tests, using the compile_commands.json of a build
# with the tests: the asan one that scripts/test.sh makes, or debug.
# Fails on any finding.
#
#   bash scripts/tidy.sh [asan|debug]   (the preset; default asan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-asan}
tree=build/$preset
[ -f $tree/compile_commands.json ] || cmake --preset "$preset"
# The generated moc and ui headers must exist before clang-tidy reads the sources.
cmake --build --preset "$preset" >/dev/null
# Every source file of ours that the debug build compiles (not the generated
# ones), and how it is compiled, but without GCC's precompiled headers, which
# clang cannot read: each file is read as it is written.
mkdir -p build/tidy
mapfile -t sources < <(python3 -c '
import json, os, re, sys
root = os.getcwd()
entries = json.load(open(sys.argv[1] + "/compile_commands.json"))
for entry in entries:
    entry["command"] = re.sub(r" -Winvalid-pch -include \S+cmake_pch\.hxx", "", entry["command"])
json.dump(entries, open("build/tidy/compile_commands.json", "w"), indent=1)
for entry in entries:
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if not path.startswith(("build", "..")):
        print(path)' "$tree" | sort -ru)
# One file a run, the tests (the largest) first, so that no core waits at the
# end while another works through a batch; a file takes seconds, far more
# than clang-tidy's start.
# GCC-only warning flags in the compile commands are no concern of clang's, and
# -Wconversion means what it means to GCC (clang's also has -Wsign-conversion).
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/tidy --quiet \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-sign-conversion
