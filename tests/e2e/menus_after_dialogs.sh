#!/usr/bin/env bash
# After a dialog or message box closes, however it was opened and closed,
# the menu bar is at rest: the next Alt+F opens the File menu at once, and
# keys typed next go to the document, not to the menu bar.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

cd "$work"
start_program "$work/scrivlet.log" '^Scrivlet - Untitled$' "$scrivlet"
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
wait_program_windows 1 || fail "the main window is not alone at start"
xdotool type --delay 30 'text'

# file_menu_opens_at_once WHAT: one Alt+F shows the File menu; Escape twice
# closes it and leaves the bar.
file_menu_opens_at_once() {
    xdotool key alt+f
    wait_program_windows 2 || fail "after $1, Alt+F did not open the File menu"
    xdotool key Escape
    wait_program_windows 1 || fail "after $1, the File menu did not close"
    xdotool key Escape
}

# after_dialog WHAT KEYS... TITLE: runs the keys, waits for the dialog named
# TITLE, closes it with Escape and checks the menu bar.
after_dialog() {
    local what=$1 title=${*: -1}
    shift
    local keys=("${@:1:$#-1}")
    for k in "${keys[@]}"; do
        xdotool key "$k"
        sleep 0.5
    done
    wait_window "$title" >/dev/null
    xdotool key Escape
    wait_gone "$title"
    wait_program_windows 1 || fail "after $what, a window stayed open"
    sleep 0.3
    file_menu_opens_at_once "$what"
    file_menu_opens_at_once "$what, a second time"
}

file_menu_opens_at_once "the start"
after_dialog "File > Exit and Escape at the question" alt+f x '^Save Dialog$'
after_dialog "File > Save As and Escape" alt+f a '^Save As$'
# Set Default Folder is the last item of the Options menu.
after_dialog "Options > Set Default Folder and Escape" alt+o Up Return '^Scrivlet$'
after_dialog "Ctrl+S and Escape" ctrl+s '^Save As$'

# The same with the File menu opened by a mouse click on the menu bar.
read -r x y < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
xdotool mousemove $((x + 15)) $((y + 10)) click 1
wait_program_windows 2 || fail "a click on File did not open the File menu"
xdotool key a
wait_window '^Save As$' >/dev/null
xdotool key Escape
wait_gone '^Save As$'
wait_program_windows 1 || fail "after the mouse-opened Save As, a window stayed open"
sleep 0.3
file_menu_opens_at_once "File clicked, Save As and Escape"
file_menu_opens_at_once "File clicked, Save As and Escape, a second time"

# Keys typed after a dialog go to the document: Return then "n" does not
# run New (which would ask the save question).
after_dialog "File > Exit and Escape, then typing" alt+f x '^Save Dialog$'
xdotool key Return
# The typed letter shows at the start of the text.
read -r wx wy < <(window_corner "$win")
text_start=($((wx + 2)) $((wy + 48)) 200 24)
before=$(screen_sum "${text_start[@]}")
xdotool type --delay 30 'n'
wait_repainted "${text_start[@]}" "$before"
[[ $(count_windows '^Save Dialog$') -eq 0 ]] || fail "typing after the dialog ran a menu item"
wait_program_windows 1 || fail "typing after the dialog opened a menu"

# Close without saving: the question answered No.
xdotool key alt+f
wait_program_windows 2 || fail "the File menu did not open for Exit"
xdotool key x
wait_window '^Save Dialog$' >/dev/null
xdotool key n
wait_exit "$pid"
echo "ok"
