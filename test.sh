#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
step=scripts/timed   # records each step's time when ZUN_CI_TIMES is set
$step deps scripts/deps.sh
$step default:configure cmake --preset default
$step default:build cmake --build --preset default
$step default:test ctest --preset default -j "$(nproc)"
