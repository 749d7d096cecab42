#!/usr/bin/env bash
# Documents that are not UTF-8 open in the real editor with their text, and
# a save without edits gives back their bytes and a CR LF in their encoding:
# one written on Western Windows (windows-1252), and one in UTF-16 with its
# byte order mark, as exported registry files are.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

# round_trip NAME FILE-BYTES EDITOR-BYTES SAVED-BYTES (printf formats)
round_trip() {
    local doc="$work/$1"
    printf "$2" >"$doc"
    start_program "$work/scrivlet.log" "^Scrivlet - $doc\$" "$scrivlet" "$doc"
    focus "$win"
    xdotool key ctrl+a
    xdotool key ctrl+c
    sleep 0.5
    local text expected
    text=$(xclip -o -selection clipboard | od -An -tx1)
    expected=$(printf "$3" | od -An -tx1)
    [[ "$text" == "$expected" ]] || fail "$1: the editor holds $text"
    xdotool key ctrl+s
    wait_bytes "$doc" "$(printf "$4" | od -An -tx1)"
    kill "$pid"
    wait_gone "^Scrivlet - $doc\$"
}

# A save without edits writes back the file's own bytes.
round_trip "from windows.txt" 'caf\xe9 \x80 \x93quoted\x94\r\n' \
    'caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d\r\n' \
    'caf\xe9 \x80 \x93quoted\x94\r\n'
# "REGEDIT4 é€" and CR LF, little-endian; the mark is not part of the text.
round_trip "exported.reg" '\xff\xfeR\0E\0G\0E\0D\0I\0T\0\x34\0 \0\xe9\0\xac\x20\r\0\n\0' \
    'REGEDIT4 \xc3\xa9\xe2\x82\xac\r\n' \
    '\xff\xfeR\0E\0G\0E\0D\0I\0T\0\x34\0 \0\xe9\0\xac\x20\r\0\n\0'
echo "ok"
