#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it with the given
# launch values; with none, in the local environment ("127.0.0.1", nothing
# fetched), since the live service is not reachable from this build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quorl
if [ $# -eq 0 ]; then
  set -- 1 local live highmem members english tidemark
fi
exec build/default/shell/quorl "$@"
