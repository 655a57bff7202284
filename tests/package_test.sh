#!/bin/sh
# Builds the Debian package, has lintian check it, unpacks it into a
# temporary root (the machine's own stays untouched) and runs the programs
# from there.
#   package_test.sh BUILD-DIR VERSION
set -eu
build=$1
version=$2
# umbrctl is checked when the package holds it; "yes" makes it a must.
umbrctl_required=yes
root=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$root" "$out"' EXIT
fail() { echo "$*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/umbrsetup_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = umbrsetup ] || fail "not the umbrsetup package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"

# Errors and warnings both fail: each is fixed, or overridden in the
# package with its reason.
lintian --no-cfg --fail-on error,warning "$deb" 2>/dev/null || fail "lintian: the tags above"

dpkg -x "$deb" "$root"
test -x "$root/usr/bin/umbrsetup" || fail "no usr/bin/umbrsetup"
test -f "$root/usr/share/man/man1/umbrsetup.1.gz" || fail "no umbrsetup.1.gz"
cd "$root"
set +e
usage=$("$root/usr/bin/umbrsetup" "?" </dev/null)
status=$?
set -e
[ "$status" -eq 255 ] || fail "umbrsetup ?: exit status $status, not 255"
echo "$usage" | grep -q "Setup <cfgname>" || fail "umbrsetup ?: no usage: $usage"
[ -z "$(ls "$root" | grep -v usr)" ] || fail "the usage screen created files"

if [ -e "$root/usr/bin/umbrctl" ] || [ "$umbrctl_required" = yes ]; then
  test -f "$root/usr/share/man/man1/umbrctl.1.gz" || fail "no umbrctl.1.gz"
  test -f "$root/usr/share/bash-completion/completions/umbrctl" || fail "no bash completion for umbrctl"
  said=$("$root/usr/bin/umbrctl" --version </dev/null) || fail "umbrctl --version failed: $said"
  echo "$said" | grep -qF "$version" || fail "umbrctl --version says '$said', not $version"
fi
echo "package ok: $(basename "$deb")"
