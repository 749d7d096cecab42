#!/usr/bin/env bash
# A UTF-16 file with its byte order mark, as exported registry files are,
# opens in the real editor as its text without the mark, and a save without
# edits gives back its bytes and a CR LF in UTF-16.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

doc="$work/exported.reg"
# "REGEDIT4 é€" and CR LF, little-endian.
printf '\xff\xfeR\0E\0G\0E\0D\0I\0T\0\x34\0 \0\xe9\0\xac\x20\r\0\n\0' >"$doc"
"$scrivlet" "$doc" >"$work/scrivlet.log" 2>&1 &
pid=$!
pids+=("$pid")
win=$(wait_window "^Scrivlet - $doc\$")
focus "$win"
xdotool key ctrl+a
xdotool key ctrl+c
sleep 0.5
text=$(xclip -o -selection clipboard | od -An -tx1)
expected=$(printf 'REGEDIT4 \xc3\xa9\xe2\x82\xac\r\n' | od -An -tx1)
[[ "$text" == "$expected" ]] || fail "the editor holds $text"

xdotool key ctrl+s
sleep 1
expected=$(printf '\xff\xfeR\0E\0G\0E\0D\0I\0T\0\x34\0 \0\xe9\0\xac\x20\r\0\n\0\r\0\n\0' | od -An -tx1)
actual=$(od -An -tx1 <"$doc")
[[ "$actual" == "$expected" ]] || fail "saved bytes: $actual"
echo "ok"
