#!/bin/sh
# Builds the libFuzzer targets with clang and runs each from its corpus in
# tests/fuzz/corpus/, which is replayed first, so every old finding is
# checked again.
#   tests/fuzz/run.sh [SECONDS]   fuzz each for SECONDS (30), random start
#   tests/fuzz/run.sh -runs N [TARGET=M ...]
#                                 the corpus, then N runs (M for TARGET)
#                                 from a fixed seed: the same inputs every
#                                 time (./test.sh)
# A finding stops the run with the input that caused it; fix it, then add
# that input to the corpus as a regression case.
#
# What would make two fixed runs differ, and what stops it:
#  - libFuzzer rereads its output directory every second and runs what it
#    finds there that is no longer in its corpus (an input since reduced):
#    an extra, clock-timed run. -reload=0.
#  - Compared addresses end up in the mutation dictionary, so addresses
#    must not move: no address randomisation, and a stack that starts the
#    same way every time, which it does only with the same environment,
#    program name and arguments. So a fixed environment, and paths relative
#    to the build directory, of the same length wherever the checkout is.
# The targets read no clock: fuzz_records keeps the paint in the output
# buffer (a byte on its terminal is a finding), so the console's timed
# flush and its wait for a full terminal are never reached.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=""
if [ "${1:-}" = "-runs" ]; then
  runs=$2
  shift 2
  fixed="env -i PATH=/usr/bin:/bin setarch -R"
else
  budget="-max_total_time=${1:-30}"
  what="${1:-30}s"
  fixed=""
fi
CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DUMBR_FUZZ=ON -DUMBR_WERROR=ON >/dev/null
cmake --build "$top/build-fuzz" -j "$(nproc)" >/dev/null
cd "$top/build-fuzz/tests/fuzz"
work=new
rm -rf "$work"
trap 'rm -rf "$top/build-fuzz/tests/fuzz/$work"' EXIT
for bin in fuzz_*; do
  [ -x "$bin" ] && [ -f "$bin" ] || continue
  name=$bin
  mkdir -p "$work/$name"
  if [ -n "$runs" ]; then
    n=$runs
    for a in "$@"; do if [ "${a%%=*}" = "$name" ]; then n=${a#*=}; fi; done
    budget="-runs=$n -seed=1 -reload=0"
    what="$n runs from seed 1"
  fi
  echo "fuzzing $name: corpus, then $what"
  # New inputs go to the first directory, so the corpus stays as committed.
  # shellcheck disable=SC2086
  $fixed "./$bin" $budget -timeout=10 -rss_limit_mb=1024 -artifact_prefix="../../$name-" \
    "$work/$name" "../../../tests/fuzz/corpus/$name" >"$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log"; exit 1; }
  # The coverage and corpus reached: the same in every fixed run.
  sed -n 's/^#[0-9]*[[:space:]]*DONE *\(cov: .* corp: [^ ]*\).*/\1/p' "$work/$name.log"
  tail -n 1 "$work/$name.log"
done
