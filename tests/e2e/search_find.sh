#!/usr/bin/env bash
# Under a window manager: Ctrl+F opens the search pane, a click into the
# find box, typed text, a real click on Find; the next typed character
# replaces the selected match, and the saved file shows where it was.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

doc="$work/notes.txt"
printf 'alpha needle beta\r\nneedle gamma' >"$doc"
"$scrivlet" "$doc" >"$work/scrivlet.log" 2>&1 &
pid=$!
pids+=("$pid")
win=$(wait_window "^Scrivlet - $doc\$")
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
sleep 0.5

# Places in the window at 96 dpi: the menu bar (about 19 pixels), then the
# pane at 430 units (33 pixels) below it; in the pane Frame5 at 120,1120
# twips holds the find box at 120,360 (2320x285) and Find at 720,720
# (975x320). Each click aims at the middle, well inside the control.
find_box=(94 160)
find_button=(89 185)

xdotool key ctrl+f
sleep 1
xdotool mousemove --window "$win" "${find_box[@]}" click 1
sleep 0.5
xdotool type --delay 30 'NEEDLE'
xdotool mousemove --window "$win" "${find_button[@]}" click 1
sleep 1
# The match has the focus and is selected: typing replaces it.
xdotool type --delay 30 'X'
xdotool key ctrl+s
sleep 1

expected=$(printf 'alpha X beta\r\nneedle gamma\r\n' | od -An -tx1)
for _ in $(seq 50); do
    actual=$(od -An -tx1 <"$doc")
    [[ "$expected" == "$actual" ]] && break
    sleep 0.1
done
[[ "$expected" == "$actual" ]] || fail "saved bytes differ: $(cat -A "$doc")"

xdotool key alt+f
sleep 1
xdotool key x
wait_exit "$pid"
echo "ok"
