#!/usr/bin/env bash
# A document written on Western Windows (windows-1252) opens in the real
# editor with its text, and a save without edits gives back its bytes.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

doc="$work/from windows.txt"
printf 'caf\xe9 \x80 \x93quoted\x94\r\n' >"$doc"
start_program "$work/scrivlet.log" "^Scrivlet - $doc\$" "$scrivlet" "$doc"
focus "$win"
xdotool key ctrl+a
xdotool key ctrl+c
sleep 0.5
text=$(xclip -o -selection clipboard | od -An -tx1)
expected=$(printf 'caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d\r\n' | od -An -tx1)
[[ "$text" == "$expected" ]] || fail "the editor holds $text"

xdotool key ctrl+s
wait_bytes "$doc" "$(printf 'caf\xe9 \x80 \x93quoted\x94\r\n\r\n' | od -An -tx1)"
echo "ok"
