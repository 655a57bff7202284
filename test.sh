#!/bin/sh
# Installs what is missing, builds, and runs every test through ctest: once
# as built, once under AddressSanitizer and UndefinedBehaviorSanitizer, then
# each fuzzer for a bounded time.
set -eu
cd "$(dirname "$0")"
jobs=$(nproc)

need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v clang++ >/dev/null 2>&1 || need="$need clang"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
command -v groff >/dev/null 2>&1 || need="$need groff-base"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
[ -f /usr/include/vterm.h ] || need="$need libvterm-dev"
[ -f /usr/include/CLI/CLI.hpp ] || need="$need libcli11-dev"
[ -f /usr/include/nlohmann/json.hpp ] || need="$need nlohmann-json3-dev"
[ -f /usr/include/toml++/toml.h ] || need="$need libtomlplusplus-dev"
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need="$need libclang-rt-dev"
if [ -n "$need" ]; then
  echo "installing:$need"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $need >/dev/null
fi

echo "== build and test"
cmake -S . -B build -DUMBR_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== sanitizers"
cmake -S . -B build-asan -DUMBR_TESTS=ON -DUMBR_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
# The program runs in a child process (sometimes as nobody): every finding
# goes to a log file, and any log file fails the run.
logs=$(mktemp -d)
chmod 1777 "$logs"
ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1" \
UBSAN_OPTIONS="log_path=$logs/ubsan:halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
if [ -n "$(ls -A "$logs")" ]; then
  cat "$logs"/*
  echo "sanitizer findings above"
  exit 1
fi
rm -rf "$logs"

echo "== fuzzing"
tests/fuzz/run.sh "${FUZZ_SECONDS:-30}"
echo "all tests passed"
