#!/bin/sh
# usage: as_nobody.sh PROGRAM TESTFUNCTION...
# Root passes every permission check, so permission cases run as nobody,
# from a copy of the program in a folder nobody can reach. Not root: the
# program runs those cases itself, and this entry is skipped.
if [ "$(id -u)" != 0 ]; then
    echo "not running as root: $(basename "$1") runs these tests itself"
    exit 77
fi
dir=$(mktemp -d /tmp/scrivlet-nobody.XXXXXX) || exit 1
chmod 0755 "$dir" && cp "$1" "$dir/" || { rm -rf "$dir"; exit 1; }
prog="$dir/$(basename "$1")"
chmod 0755 "$prog"
shift
cd "$dir"
HOME="$dir" TMPDIR=/tmp XDG_RUNTIME_DIR="$dir" setpriv --reuid=nobody --regid=nogroup --clear-groups "$prog" "$@"
rc=$?
cd /
rm -rf "$dir"
exit $rc
