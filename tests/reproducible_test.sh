#!/bin/sh
# The package is reproducible: packed twice from the same build, a few
# seconds apart, into different directories, under different umasks and
# with the installed files given other times in between, it comes out the
# same byte for byte. Its time is SOURCE_DATE_EPOCH when set, the last
# commit's in a git checkout, and the newest CHANGELOG.md entry's date in
# a source tarball (a directory holding no git checkout).
# What it covers is the archive: times, owners, modes, order and the
# compressed members' headers. The programs inside come from the one build;
# that they do not depend on where it was made is checked by their holding
# no path of the checkout or the build, debug information included, which
# would otherwise reach the build ID that the stripped programs keep.
#   reproducible_test.sh BUILD-DIR SOURCE-DIR [PATHS-CHECKED: yes|no]
set -eu
build=$1
src=$2
paths=${3:-yes}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# pack OUT [cpack arguments]: the package, built into OUT.
pack() {
  out=$1
  shift
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" "$@" >"$out.log" 2>&1) || { cat "$out.log"; fail "cpack failed"; }
  ls "$out"/umbrsetup_*.deb
}

# The time of every member of the data archive, one per line.
stamps() {
  dpkg-deb --fsys-tarfile "$1" | TZ=UTC0 tar -tv --full-time | awk '{print $4 " " $5}' | sort -u
}

for program in "$build/umbrsetup" "$build/umbrctl/umbrctl"; do
  [ "$paths" = yes ] || break
  [ -f "$program" ] || continue
  if grep -qF "$src" "$program" || grep -qF "$build" "$program"; then
    fail "$program holds the path it was built at"
  fi
done

unset SOURCE_DATE_EPOCH
one=$(umask 022 && pack "$work/first")
sleep 2
touch "$build/umbrsetup"
two=$(umask 077 && pack "$work/second/elsewhere")
cmp "$one" "$two" || fail "two packs of one build differ"

# The time comes from the last commit here, or the changelog in a tarball.
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [ "$(cd "$(git -C "$src" rev-parse --show-toplevel)" && pwd -P)" = "$(cd "$src" && pwd -P)" ]; then
  want=$(TZ=UTC0 date -d "@$(git -C "$src" log -1 --format=%ct)" '+%F %T')
  [ "$(stamps "$one")" = "$want" ] || fail "times $(stamps "$one"), not the last commit's $want"
fi
mkdir "$work/tarball"
cp "$src/CHANGELOG.md" "$work/tarball/"
newest=$(sed -n 's/^## [^ ]* (\([0-9-]*\))$/\1/p' "$src/CHANGELOG.md" | head -n 1)
tarball=$(pack "$work/tarball-out" -D "CPACK_UMBR_SOURCE=$work/tarball")
[ "$(stamps "$tarball")" = "$newest 00:00:00" ] || fail "times $(stamps "$tarball"), not the changelog's $newest"

given=$(SOURCE_DATE_EPOCH=1700000000 pack "$work/given")
[ "$(stamps "$given")" = "2023-11-14 22:13:20" ] || fail "times $(stamps "$given"), not SOURCE_DATE_EPOCH's"
echo "reproducible: $(basename "$one")"
