#!/bin/sh
# Paints every screen of the program through the test harness and writes the
# pictures in docs/screens/ anew.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DUMBR_TESTS=ON >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target e2e_pictures >/dev/null
UMBR_UPDATE_PICTURES=1 "$top/build/tests/e2e_pictures"
ls "$top/docs/screens"
