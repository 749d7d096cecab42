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
start_program "$work/scrivlet.log" "^Scrivlet - $doc\$" "$scrivlet" "$doc"
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
sleep 0.5

# Places in the window at 96 dpi: the menu bar (about 19 pixels), then the
# pane at 430 units (33 pixels) below it; in the pane Frame5 at 120,1120
# twips holds the find box at 120,360 (2320x285) and Find at 720,720
# (975x320). Each click aims at the middle, well inside the control.
find_box=(94 160)
find_button=(89 185)

# The pane shows where the find box is; the text ends above it.
read -r wx wy < <(window_corner "$win")
pane_area=($((wx + 20)) $((wy + 140)) 150 60)
before=$(screen_sum "${pane_area[@]}")
xdotool key ctrl+f
wait_repainted "${pane_area[@]}" "$before"
xdotool mousemove --window "$win" "${find_box[@]}" click 1
sleep 0.5
xdotool type --delay 30 'NEEDLE'
text_line=($((wx + 200)) $((wy + 52)) 300 20)
before=$(screen_sum "${text_line[@]}")
xdotool mousemove --window "$win" "${find_button[@]}" click 1
wait_repainted "${text_line[@]}" "$before"
# The match has the focus and is selected: typing replaces it.
xdotool type --delay 30 'X'
xdotool key ctrl+s
wait_bytes "$doc" "$(printf 'alpha X beta\r\nneedle gamma\r\n' | od -An -tx1)"

open_menu alt+f
xdotool key x
wait_exit "$pid"
echo "ok"
