#!/usr/bin/env bash
# Restore Default Settings gives the same window from every state: from a
# normal window, from one maximized through the window manager, and from one
# that started maximized. The close then stores the same geometry each time.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

ini=$(settings_file)
geometry() { grep -E '^(Top|Left|Height|Width)=' "$ini" | tr '\n' ' '; }
near() { (( $1 - $2 <= 15 && $2 - $1 <= 15 )); }
# Where the window's inside is on the screen: "X Y WIDTH HEIGHT".
inside() {
    xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
        /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {gsub(/ /, "", x); gsub(/ /, "", y); gsub(/ /, "", w);
        gsub(/ /, "", h); print x, y, w, h}'
}
maximized() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
wait_state() {
    for _ in $(seq 100); do
        if [[ $2 == max ]]; then maximized "$1" && return 0; else maximized "$1" || return 0; fi
        sleep 0.1
    done
    fail "the window did not become $2"
}
# wait_inside WIN GEOMETRY: the window settles there (the window manager
# needs a moment after a change of state).
wait_inside() {
    for _ in $(seq 50); do
        [[ "$(inside "$1")" == "$2" ]] && return 0
        sleep 0.1
    done
    fail "$3: the window is at $(inside "$1"), expected $2"
}

start() {
    start_program "$work/run.log" '^Scrivlet - Untitled$' "$scrivlet"
    xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
    sleep 0.5
}
# Options > Restore Default Settings, by keyboard.
restore_defaults() {
    xdotool key alt+o
    wait_program_windows 2 || fail "the Options menu did not open"
    xdotool key Down Down Return
    wait_program_windows 1 || fail "the Options menu did not close"
}
close_window() {
    xdotool key alt+f
    wait_program_windows 2 || fail "the File menu did not open"
    xdotool key x
    wait_exit "$pid"
}

# From a normal window.
start
restore_defaults
wait_steady "$win"
normal=$(inside "$win")
close_window
stored=$(geometry)
for pair in Top:420 Left:1525 Height:6045 Width:7000; do
    got=$(grep "^${pair%%:*}=" "$ini" | cut -d= -f2)
    near "$got" "${pair##*:}" || fail "${pair%%:*} stored as $got after restoring from normal"
done

# From a window maximized through the window manager (a double click on
# its title bar).
start
read -r x y _ _ <<<"$(inside "$win")"
xdotool mousemove $((x + 100)) $((y - 8)) click --repeat 2 --delay 80 1
wait_state "$win" max
sleep 0.5
restore_defaults
wait_state "$win" normal
wait_inside "$win" "$normal" "restored from maximized"
close_window
[[ "$(geometry)" == "$stored" ]] || fail "restored from maximized stores $(geometry), from normal $stored"

# From a window that started maximized.
sed -i 's/^Max=0$/Max=2/' "$ini"
start
wait_state "$win" max
restore_defaults
wait_state "$win" normal
wait_inside "$win" "$normal" "restored after starting maximized"
close_window
[[ "$(geometry)" == "$stored" ]] || fail "restored after starting maximized stores $(geometry), from normal $stored"
echo "ok: $normal; $stored"
