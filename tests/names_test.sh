#!/bin/sh
# Upper case is kept for the names that README lists and for macros. Lists
# every identifier that the code of each layer defines (types, members,
# functions, variables, locals, parameters, enumerators...) with Universal
# Ctags, and fails on one with an upper-case letter that is neither a macro
# nor on README's list.
#   names_test.sh SOURCE-DIR
set -eu
src=$(cd "$1" && pwd)
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "Universal Ctags is needed (the universal-ctags package)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The kept names: every upper-case name in backquotes in README's paragraph
# that begins "Names say what they are", up to the blank line that ends it.
awk '/^Names say what they are/ { on = 1 } on && /^$/ { exit } on' "$src/README.md" |
  grep -o '`[A-Z][A-Z0-9_]*`' | tr -d '`' | sort -u >"$work/kept"
if [ ! -s "$work/kept" ]; then
  echo "README's list of kept names was not found"
  exit 1
fi

cd "$src"
ctags -R --languages=C++ --langmap=C++:+.h --kinds-C++='*' --extras=-r -x \
  --_xformat='%N %K %F:%n' text records console app setup umbrctl >"$work/tags"
bad=0
while read -r name kind where; do
  case $name in *[A-Z]*) ;; *) continue ;; esac
  case $kind in macro | macroparam) continue ;; esac
  grep -qx "$name" "$work/kept" && continue
  echo "$where: $kind $name is in upper case but not on README's list of kept names"
  bad=1
done <"$work/tags"
exit $bad
