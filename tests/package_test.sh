#!/bin/sh
# Builds the Debian package, unpacks it into a temporary root and runs the
# installed program's usage screen.
set -eu
build=$1
root=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$root" "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/umbrsetup_*.deb)
dpkg-deb --info "$deb" | grep -q "Package: umbrsetup"
dpkg -x "$deb" "$root"
test -x "$root/usr/bin/umbrsetup"
test -f "$root/usr/share/man/man1/umbrsetup.1" || test -f "$root/usr/share/man/man1/umbrsetup.1.gz"
cd "$root"
set +e
usage=$("$root/usr/bin/umbrsetup" "?" </dev/null)
status=$?
set -e
[ "$status" -eq 255 ] || { echo "exit status $status, not 255"; exit 1; }
echo "$usage" | grep -q "Setup <cfgname>" || { echo "no usage: $usage"; exit 1; }
[ -z "$(ls "$root" | grep -v usr)" ] || { echo "the usage screen created files"; exit 1; }
echo "package ok: $(basename "$deb")"
