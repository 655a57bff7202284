#!/bin/sh
# Installs what is missing, builds, and runs every test through ctest, with
# warnings as errors: once built optimised with GCC, once with Clang, once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzzer
# over its corpus and a fixed number of runs from a fixed seed, so that two
# runs on one commit try the same inputs (tests/fuzz/run.sh fuzzes
# open-ended).
set -eu
cd "$(dirname "$0")"
jobs=$(nproc)

# The fuzzer runtime, found the way clang finds it on any architecture.
fuzz_runtime() {
  d=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$d/f.cpp"
  ok=0
  clang++ -fsanitize=fuzzer "$d/f.cpp" -o "$d/f" >/dev/null 2>&1 || ok=1
  rm -rf "$d"
  return $ok
}

need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
command -v groff >/dev/null 2>&1 || need="$need groff-base"
command -v lintian >/dev/null 2>&1 || need="$need lintian"
command -v dpkg-shlibdeps >/dev/null 2>&1 || need="$need dpkg-dev"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
[ -f /usr/include/vterm.h ] || need="$need libvterm-dev"
[ -f /usr/include/CLI/CLI.hpp ] || need="$need libcli11-dev"
[ -f /usr/include/nlohmann/json.hpp ] || need="$need nlohmann-json3-dev"
[ -f /usr/include/toml++/toml.h ] || need="$need libtomlplusplus-dev"
[ -f /usr/include/utf8proc.h ] || need="$need libutf8proc-dev"
command -v tmux >/dev/null 2>&1 || need="$need tmux"
command -v ctags >/dev/null 2>&1 || need="$need universal-ctags"
[ -f /usr/share/bash-completion/bash_completion ] || need="$need bash-completion"
if ! command -v clang++ >/dev/null 2>&1; then
  need="$need clang libclang-rt-dev"
elif ! fuzz_runtime; then
  need="$need libclang-rt-dev"
fi
if [ -n "$need" ]; then
  echo "installing:$need"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $need >/dev/null
fi

# GCC builds as Release (-O3): some of its warnings show only at that level.
echo "== build and test with GCC, optimised"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DUMBR_TESTS=ON -DUMBR_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" --timeout 300

echo "== build and test with clang, optimised"
CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DUMBR_TESTS=ON -DUMBR_WERROR=ON >/dev/null
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure --no-tests=error -j "$jobs" --timeout 300

echo "== sanitizers"
cmake -S . -B build-asan -DUMBR_TESTS=ON -DUMBR_SANITIZE=ON -DUMBR_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
# The program runs in a child process (sometimes as nobody): every finding
# goes to a log file, and any log file fails the run. The logs are shown
# whether or not ctest passed.
logs=$(mktemp -d)
chmod 1777 "$logs"
status=0
ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1" \
UBSAN_OPTIONS="log_path=$logs/ubsan:halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" --timeout 600 || status=$?
for log in "$logs"/*; do
  [ -e "$log" ] || continue
  echo "-- $log"
  cat "$log"
  status=1
done
rm -rf "$logs"
[ "$status" -eq 0 ] || { echo "sanitizer pass failed"; exit 1; }

echo "== fuzzing"
# About half a minute per target on the test machine; a run of fuzz_ctl
# writes and reads whole data directories.
tests/fuzz/run.sh -runs 1000000 fuzz_records=100000 fuzz_ctl=5000
echo "all tests passed"
