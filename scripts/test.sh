#!/usr/bin/env bash
# Sets up what is missing, builds the release program and the debug
# configuration, and runs every test headless (no display, no sound card).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The end-to-end tests drive the release program, as a person would run it.
cmake --preset release
cmake --build --preset release
cmake --preset debug -DVORLANE_E2E_PROGRAM="$PWD/build/release/src/app/vorlane"
cmake --build --preset debug
ctest --preset debug "$@"
