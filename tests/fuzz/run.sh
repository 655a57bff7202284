#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for SECONDS (30 by
# default), starting from its corpus in tests/fuzz/corpus/. A finding stops
# the run with the input that caused it; fix it, then add that input to the
# corpus as a regression case.
#   tests/fuzz/run.sh [SECONDS]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
secs=${1:-30}
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DUMBR_FUZZ=ON >/dev/null
cmake --build "$top/build-fuzz" -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for bin in "$top"/build-fuzz/tests/fuzz/fuzz_*; do
  name=$(basename "$bin")
  mkdir -p "$work/$name"
  cp "$top/tests/fuzz/corpus/$name/"* "$work/$name/" 2>/dev/null || true
  echo "fuzzing $name for ${secs}s"
  # The corpus is replayed first, so every old finding is checked again.
  "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=1024 -artifact_prefix="$top/build-fuzz/$name-" \
    "$work/$name" >"$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log"; exit 1; }
  tail -n 1 "$work/$name.log"
done
