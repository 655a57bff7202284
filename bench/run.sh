#!/bin/sh
# Builds a release umbrsetup and umbrctl and their benchmarks, and prints the
# figures.
#   bench/run.sh [FILES]   FILES: news files for the reset figure (100000)
#   bench/run.sh linking   the linking figure alone
#   bench/run.sh reset [FILES]   the reset figure alone
#   bench/run.sh save      the figure of a save with the journal alone
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
# dialog is the peer of the start-up figure; strace counts the writes.
need=""
command -v dialog >/dev/null 2>&1 || need="$need dialog"
command -v strace >/dev/null 2>&1 || need="$need strace"
if [ -n "$need" ]; then
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need >/dev/null
fi
cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DUMBR_TESTS=ON -DUMBR_BENCH=ON >/dev/null
cmake --build "$top/build-bench" -j "$(nproc)" --target umbrbench umbrctlbench >/dev/null
if [ "${1:-}" = reset ] || [ "${1:-}" = save ]; then exec "$top/build-bench/bench/umbrbench" "$@"; fi
"$top/build-bench/bench/umbrbench" "$@"
echo
exec "$top/build-bench/bench/umbrctlbench"
