#!/usr/bin/env bash
# A shell script with LF breaks, edited with real keys and saved, still runs:
# a CR anywhere would end up in a command (or in "#!/bin/sh" itself), and a
# save that lost the mode would leave it no longer executable.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

expected_bytes=$(printf '#!/bin/sh\n# greets\necho hello world\necho bye\nexit 0\n' | od -An -tx1)
expected_output=$'hello world\nbye'

# edit_script NAME BYTES (a printf format): the script on disk, opened, a
# word added to its third line and a line after it, saved and closed.
edit_script() {
    local doc="$work/$1"
    printf "$2" >"$doc"
    chmod 755 "$doc"
    start_program "$work/scrivlet.log" "^Scrivlet - ${doc//./\\.}\$" "$scrivlet" "$doc"
    xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
    sleep 0.5
    xdotool key ctrl+Home Down Down End
    xdotool type --delay 30 ' world'
    xdotool key Return
    xdotool type --delay 30 'echo bye'
    xdotool key ctrl+s
    wait_bytes "$doc" "$expected_bytes"
    open_menu alt+f
    xdotool key x
    wait_exit "$pid"

    od -An -tx1 <"$doc" | grep -qw 0d && fail "$1: a CR in $(od -c "$doc")"
    # "0" and one LF: no second break after the one that was there.
    [[ $(tail -c 2 "$doc" | od -An -tx1) == " 30 0a" ]] || fail "$1: ends in $(tail -c 2 "$doc" | od -c)"
    [[ $(stat -c %a "$doc") == 755 ]] || fail "$1: mode $(stat -c %a "$doc")"
    local output status=0
    output=$(sh "$doc" 2>&1) || status=$?
    [[ $status == 0 && "$output" == "$expected_output" ]] || fail "$1: sh: $status, $output"
    # Run as a program, its first line picks the shell.
    status=0
    output=$("$doc" 2>&1) || status=$?
    [[ $status == 0 && "$output" == "$expected_output" ]] || fail "$1: run: $status, $output"
}

edit_script greet.sh '#!/bin/sh\n# greets\necho hello\nexit 0\n'
# The save adds the one break, in the script's style.
edit_script unended.sh '#!/bin/sh\n# greets\necho hello\nexit 0'
echo "ok"
