#!/bin/bash
# The bash completion offers umbrctl's commands, options and field names,
# the names as the umbrctl given ($2) lists them. Needs bash-completion's
# own functions; status 77 (skipped) without them.
set -u
lib=/usr/share/bash-completion/bash_completion
[ -f "$lib" ] || exit 77
# shellcheck disable=SC1090
source "$lib"
# shellcheck disable=SC1090
source "$1"
compopt() { :; }  # only meaningful inside a real completion
PATH=$(dirname "$2"):$PATH
fails=0
expect() {  # the words typed so far, then the offers expected
  local line=$1 want=$2
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _umbrctl umbrctl
  if [ "${COMPREPLY[*]}" != "$want" ]; then
    echo "\"$line\": got \"${COMPREPLY[*]}\", want \"$want\""
    fails=1
  fi
}
expect "umbrctl s" "show set"
expect "umbrctl -C /tmp ch" "check"
expect "umbrctl set 1-32 bbs" "bbs-name="
expect "umbrctl set game mana-recovery-o" "mana-recovery-opposite-alignment= mana-recovery-own-god="
expect "umbrctl set maint " "heal-everything= filler-1= reserved= filler-2="
expect "umbrctl get 3 sysop" "sysop-name sysop-keys"
expect "umbrctl set 3 door-type=do" "door.sys doorfile.sr"
expect "umbrctl reset --b" "--backup"
expect "umbrctl copy 1 " "all"
# forget offers the resets kept in the directory that -C names
kept=$(mktemp -d)
mkdir -p "$kept/.umbrsetup/reset-3" "$kept/.umbrsetup/reset-12" "$kept/.umbrsetup/other"
expect "umbrctl -C $kept forget 1" "12"
expect "umbrctl -C $kept forget 3 " "12 3 --help"
rm -rf "$kept"
expect "umbrctl copy 1 2-32 door-p" "door-path="
expect "umbrctl copy 1 all door-type=in" "internal"
# only what each command takes: export has no --json
expect "umbrctl get " "game maint all"
expect "umbrctl -" "-C -v --help --version"
expect "umbrctl export -" "--help"
expect "umbrctl show -" "--json --help"
expect "umbrctl l" "lock log"
expect "umbrctl log --field door-" "door-type door-path"
expect "umbrctl log r" "reset"
expect "umbrctl undo -" "--dry-run --help"
# the list that no completion asks for is refused, as a usage error
umbrctl --list-names=nodes >/dev/null 2>&1
[ $? -eq 2 ] || { echo "--list-names=nodes: not refused with status 2"; fails=1; }
exit $fails
