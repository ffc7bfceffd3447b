#!/usr/bin/env bash
# Checks the layering of the includes, installs what is missing, builds
# everything and runs every test.
# Usage: ./test.sh [preset]   (default: default; CI passes its own)
set -euo pipefail
cd "$(dirname "$0")"
preset=${1:-default}
step=scripts/timed   # records each step's time when ZUN_CI_TIMES is set
$step layers scripts/check-layers
$step deps scripts/deps.sh
$step "$preset:configure" cmake --preset "$preset"
$step "$preset:build" cmake --build --preset "$preset"
$step "$preset:test" ctest --preset "$preset" -j "$(nproc)"
