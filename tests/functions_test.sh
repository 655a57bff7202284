#!/bin/sh
# A function fits on a screen: none in the programs' code is longer than 60
# lines, counted from the line that names it to the line of its closing
# brace. Universal Ctags gives each function's first and last line; the test
# fails naming every function that is longer.
#   functions_test.sh SOURCE-DIR
set -eu
src=$(cd "$1" && pwd)
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "Universal Ctags is needed (the universal-ctags package)"
  exit 1
fi
limit=60

cd "$src"
tags=$(ctags -R --languages=C++ --langmap=C++:+.h --kinds-C++=f --fields=+ne \
  --extras=-r -x --_xformat='%N %F %n %{end}' text records console app setup umbrctl)
if [ -z "$tags" ]; then
  echo "ctags found no function"
  exit 1
fi
# A function without an end line could hide a long one: that fails too.
printf '%s\n' "$tags" | awk -v limit="$limit" '
  NF < 4 { print $2 ":" $3 ": function " $1 " has no end line"; bad = 1; next }
  $4 - $3 + 1 > limit {
    print $2 ":" $3 ": function " $1 " is " $4 - $3 + 1 " lines long, over " limit
    bad = 1
  }
  END { exit bad }'
