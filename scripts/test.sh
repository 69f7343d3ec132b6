#!/usr/bin/env bash
# Sets up what is missing, builds the debug configuration and runs every test
# headless (no display, no sound card).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug "$@"
