#!/bin/sh
# The build's layers: each layer's sources are compiled with the include
# path of that layer and the ones below it, so a header from a layer above
# is not found. Compiles one include at a time with each layer's own path,
# as CMake gives it to the layer's sources.
#   layers_test.sh CXX FLAGS-DIR SOURCE-DIR
set -eu
cxx=$1
flags=$2
src=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
bad=0

# layer header found|refused
check() {
  [ -f "$flags/$1.flags" ] || return 0  # a layer left out of this build (umbrctl)
  if printf '#include "%s"\n' "$2" | "$cxx" -std=c++20 -fsyntax-only "@$flags/$1.flags" -x c++ - >out 2>&1; then
    got=found
  elif grep -Eq "$2.*(No such file|not found)" out; then
    got=refused
  else
    echo "$1 including $2: failed for another reason:"; cat out; bad=1; return 0
  fi
  [ "$got" = "$3" ] || { echo "$1 including $2: $got, not $3"; bad=1; }
}

check text cp437.h found
check text utf8.h found
check text compose.h found
check text mudvar.h refused
check text console.h refused
check text ctl.h refused
check records mudvar.h found
check records cp437.h found
check records console.h refused
check records screen.h refused
check records app.h refused
check records setup.h refused
check records ctl.h refused
check console console.h found
check console cp437.h found
check console utf8.h found
check console mudvar.h refused
check console fields.h refused
check console update.h refused
check console app.h refused
check console setup.h refused
check console ctl.h refused
check app app.h found
check app console.h found
check app mudvar.h refused
check app setup.h refused
check app ctl.h refused
check setup setup.h found
check setup app.h found
check setup console.h found
check setup locktable.h found
check setup ctl.h refused
check umbrctl ctl.h found
check umbrctl locktable.h found
check umbrctl console.h refused
check umbrctl app.h refused
check umbrctl setup.h refused

# A path that climbs out of its own directory would get round all of it.
set +e
grep -rn '#include *"\.\./' "$src/text" "$src/records" "$src/console" "$src/app" "$src/setup" "$src/umbrctl"
found=$?
set -e
case $found in
  0) echo "an include climbs out of its directory"; bad=1 ;;
  1) ;;
  *) echo "cannot read the sources under $src"; bad=1 ;;
esac
exit $bad
