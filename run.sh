#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quorl
exec build/default/shell/quorl "$@"
