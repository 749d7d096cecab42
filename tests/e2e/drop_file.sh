#!/usr/bin/env bash
# A file dragged from another program and let go over the window, through
# the X server's drag protocol, opens as a recent file does: the question
# about unsaved changes first (Cancel leaves everything as it was), then the
# file, then its name at the top of the recent files.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
drag_source=$2
start_x
start_wm

first="$work/first.txt"
dropped="$work/dropped file.txt"
printf 'first document\r\n' >"$first"
printf 'dropped text\nsecond line\n' >"$dropped"
ini=$(settings_file)
start_program "$work/scrivlet.log" "^Scrivlet - ${first//./\\.}\$" "$scrivlet" "$first"
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
sleep 0.5
xdotool key ctrl+End
xdotool type --delay 30 'typed'

"$drag_source" "$dropped" >"$work/drag.log" 2>&1 &
pids+=($!)
source_win=$(wait_window '^drag source$')

# drag: presses the button on the source, moves over the editor's text in
# steps (each a position message of the protocol) and lets go there.
drag() {
    local sx sy wx wy tx ty
    read -r sx sy < <(window_corner "$source_win")
    read -r wx wy < <(window_corner "$win")
    sx=$((sx + 100)) sy=$((sy + 60)) tx=$((wx + 200)) ty=$((wy + 150))
    xdotool mousemove "$sx" "$sy"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((sx + (tx - sx) * step / 10)) $((sy + (ty - sy) * step / 10))
        sleep 0.1
    done
    sleep 0.5
    xdotool mouseup 1
}

# The text has unsaved changes: the question comes, and Cancel keeps them.
drag
wait_window '^Save Dialog$' >/dev/null
xdotool key Escape
wait_gone '^Save Dialog$'
[[ $(count_windows "^Scrivlet - ${first//./\\.}\$") -eq 1 ]] || fail "a cancelled drop changed the window"

# No: the dropped file opens and becomes the newest recent file.
drag
wait_window '^Save Dialog$' >/dev/null
xdotool key n
wait_window "^Scrivlet - ${dropped//./\\.}\$" >/dev/null
for _ in $(seq 50); do
    grep -qxF "RecentFile1=$dropped" "$ini" 2>/dev/null && break
    sleep 0.1
done
grep -qxF "RecentFile1=$dropped" "$ini" || fail "recent file: $(grep RecentFile1 "$ini")"
[[ $(grep -c dropped "$work/drag.log") -eq 2 ]] || fail "drags: $(cat "$work/drag.log")"

# The text is the file's: a save without edits writes its bytes back.
before=$(od -An -tx1 <"$dropped")
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
xdotool key ctrl+s
sleep 1
[[ $(od -An -tx1 <"$dropped") == "$before" ]] || fail "the dropped file changed: $(od -c "$dropped")"
[[ $(od -An -tx1 <"$first") == $(printf 'first document\r\n' | od -An -tx1) ]] || fail "the first file changed"
open_menu alt+f
xdotool key x
wait_exit "$pid"
echo "ok"
