#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it.
#
# With arguments, they are the client's launch values (see README.md) and
# the client runs with them as they are.
#
# Without arguments, it runs against a small local world: tools/world_server
# serves the test world on loopback, the client starts in the local
# environment (no configuration document; content ports world id + 40000 and
# + 50000 on 127.0.0.1) with the world id whose first port the world has,
# and the world stops when the client ends. Without a display the client
# runs headless (SDL_VIDEODRIVER=offscreen) until it is interrupted.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset default >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset default --target quorl
  exec build/default/shell/quorl "$@"
fi

cmake --build --preset default --target quorl world_server
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi

work="$(mktemp -d)"
world_pid=""
stop_world() {
  if [ -n "$world_pid" ]; then
    kill -TERM "$world_pid" 2>/dev/null || true
    wait "$world_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_world EXIT
trap 'exit 130' INT TERM

# The first world id from 1 on whose content port is free.
world_id=""
for id in $(seq 1 100); do
  : >"$work/world.out"
  build/default/tools/world_server/world_server --port $((40000 + id)) >"$work/world.out" &
  world_pid=$!
  for _ in $(seq 1 200); do
    if [ -s "$work/world.out" ] || ! kill -0 "$world_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -s "$work/world.out" ]; then
    world_id=$id
    break
  fi
  wait "$world_pid" 2>/dev/null || true
  world_pid=""
done
if [ -z "$world_id" ]; then
  echo "run.sh: the local world could not be started (no free port from 40001 on)" >&2
  exit 1
fi
echo "run.sh: local world at $(head -n 1 "$work/world.out"), world id $world_id"

status=0
build/default/shell/quorl "$world_id" local live highmem members english tidemark || status=$?
exit "$status"
