#!/bin/sh
# Builds when needed and starts umbrsetup on node 0, or on the node given,
# with data/ in the checkout as the game's data directory.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
if ! command -v cmake >/dev/null 2>&1 || ! command -v g++ >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ >/dev/null
fi
[ -f "$top/build/CMakeCache.txt" ] || cmake -S "$top" -B "$top/build" -DUMBR_TESTS=OFF >/dev/null
cmake --build "$top/build" --target umbrsetup -j "$(nproc)" >/dev/null
mkdir -p "$top/data"
cd "$top/data"
exec "$top/build/umbrsetup" "${1:-0}"
