#!/bin/sh
# Builds a release umbrsetup and its benchmark, and prints the figures.
#   bench/run.sh [FILES]   FILES: news files for the reset figure (100000)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v dialog >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dialog >/dev/null 2>&1 ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dialog >/dev/null; }
fi
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DUMBR_TESTS=ON -DUMBR_BENCH=ON >/dev/null
cmake --build "$top/build-bench" -j "$(nproc)" --target umbrbench >/dev/null
exec "$top/build-bench/bench/umbrbench" "$@"
