#!/usr/bin/env bash
# Sets up what is missing, builds the release program and the tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test
# headless (no display, no sound card). The sanitizers cost the tests little
# and find what a plain debug build would let pass; CI builds nothing twice.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The end-to-end tests drive the release program, as a person would run it.
cmake --preset release
cmake --build --preset release
cmake --preset asan -DVORLANE_E2E_PROGRAM="$PWD/build/release/src/app/vorlane"
cmake --build --preset asan
ctest --preset asan "$@"
