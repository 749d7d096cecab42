#!/usr/bin/env bash
# The file viewer in the real program: opened from the View menu, a filter
# checked in its popup, a drive and a folder expanded by clicks on their
# expand buttons, a file opened by a click, its text saved back through the
# drive path.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

mkdir -p "$work/c/docs"
printf 'hello from the tree\r\n' >"$work/c/docs/notes.txt"
export SCRIVLET_DRIVES="c=$work/c" SCRIVLET_SHOW_HIDDEN_PANES=1
start_program "$work/scrivlet.log" '^Scrivlet - Untitled$' "$scrivlet"
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
sleep 0.5

# Upper-left corner of a window on the screen.
corner() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'; }
# The first visible window of the program other than the main window.
popup() {
    local w
    for _ in $(seq 30); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
            [[ "$w" != "$win" ]] && { echo "$w"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
near() { (( $1 - $2 <= 2 && $2 - $1 <= 2 )); }
ini=$(settings_file)
# The newest recent file, without the settings file's escapes.
recent() { grep '^RecentFile1=' "$ini" 2>/dev/null | cut -d= -f2- | sed 's/\\\\/\\/g' || true; }

read -r wx _ < <(corner "$win")
# The View menu opens right below the menu bar, where the client area starts.
xdotool key alt+v
menu=$(popup) || fail "the View menu did not open"
read -r _ cy < <(corner "$menu")
xdotool key Down Return
wait_unmapped "$menu"

# At 96 dpi a pixel is 15 twips; vertical window units are 1.153333 twips.
# SoftBttn7 lies at 60,30 in the pane, the pane at 20,430 units.
xdotool mousemove $((wx + (20 + 60 + 400) / 15)) $((cy + (496 + 30 + 165) / 15)) click 1
filters=$(popup) || fail "the filter popup did not open"
read -r fx fy < <(corner "$filters")
near "$fx" $((wx + 4)) && near "$fy" $((cy + 735 * 1153333 / 15000000)) \
    || fail "filter popup at $fx,$fy, client at $wx,$cy"
# "Text Files (*.txt)"
xdotool key Down Return
sleep 0.5

# The tree lies at 0,360 in the pane. A click on a node's text runs the node
# click: for a drive or a folder a message box that the path cannot be
# opened, and the key goes to the recent files; that tells the rows apart.
tx=$((wx + 1))
ty=$((cy + (496 + 360) / 15))
box() { xdotool search --onlyvisible --name '^Scrivlet$' 2>/dev/null | head -n 1 || true; }
dismiss() {
    local w
    w=$(box)
    [[ -z "$w" ]] && return 0
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    xdotool key Return
    for _ in $(seq 50); do
        [[ -z "$(box)" ]] && { sleep 0.2; return 0; }
        sleep 0.1
    done
    fail "the message box stays open"
}
# Two presses on one node within the double-click interval (400 ms) would
# toggle it: a quick box and dismissal must not collapse My Computer.
click_node() {
    dismiss
    sleep 0.5
    xdotool mousemove "$1" "$2" click 1
    for _ in $(seq 30); do
        [[ -n "$(box)" ]] && break
        sleep 0.1
    done
    dismiss
}
row0="" row1=""
for y in $(seq 0 2 60); do
    click_node $((tx + 90)) $((ty + y))
    r=$(recent)
    if [[ "$r" == "My Computer" && -z "$row0" ]]; then
        row0=$y
    elif [[ "$r" == 'c:\' ]]; then
        row1=$y
        break
    fi
done
[[ -n "$row0" && -n "$row1" ]] || fail "rows not found: '$row0' '$row1'"
h=$((row1 - row0))
(( h >= 12 && h <= 40 )) || fail "row height $h"
center() { echo $((ty + row0 + $1 * h + h / 2)); }

# Expand the drive by its button (depth 1), then the folder (depth 2).
tree_area=("$tx" "$ty" 180 200)
before=$(screen_sum "${tree_area[@]}")
xdotool mousemove $((tx + 20 + 10)) "$(center 1)" click 1
wait_repainted "${tree_area[@]}" "$before"
click_node $((tx + 90)) "$(center 2)"
[[ "$(recent)" == 'c:\docs' ]] || fail "after expanding c: row 2 is '$(recent)'"
before=$(screen_sum "${tree_area[@]}")
xdotool mousemove $((tx + 40 + 10)) "$(center 2)" click 1
wait_repainted "${tree_area[@]}" "$before"
xdotool mousemove $((tx + 90)) "$(center 3)" click 1
wait_window '^Scrivlet - c:\\docs\\notes\.txt$' >/dev/null

# The text is the file's: typed at its end and saved, it lands in the file.
xdotool mousemove $((wx + 300)) $((cy + 200)) click 1
sleep 0.3
xdotool key ctrl+End
xdotool type --delay 30 'more'
xdotool key ctrl+s
for _ in $(seq 50); do
    grep -q more "$work/c/docs/notes.txt" && break
    sleep 0.1
done
expected=$(printf 'hello from the tree\r\nmore\r\n' | od -An -tx1)
actual=$(od -An -tx1 <"$work/c/docs/notes.txt")
[[ "$expected" == "$actual" ]] || fail "saved bytes differ: $actual"
echo "ok: rows of $h px"
