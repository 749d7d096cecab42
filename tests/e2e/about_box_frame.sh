#!/usr/bin/env bash
# The About box asks the window manager for a title bar and a border only
# (no window menu, no minimize, maximize or close button, no resizing), and
# Escape still closes it. Openbox takes the frame's buttons from its own
# title layout whatever a window asks, so that the frame has none is checked
# under IceWM, which honours the request; under openbox the request is read
# back and the box is neither resizable nor maximizable.
# Usage: about_box_frame.sh SCRIVLET ICEWM
source "$(dirname "$0")/lib.sh"
scrivlet=$1
icewm=$2
start_x

# Opens the About box from the Help menu of window $1; prints its id.
open_about() {
    focus "$1"
    xdotool key alt+h
    sleep 1
    xdotool key Down Down Return
    wait_window '^About Scrivlet 1.0$'
}

allowed_actions() {
    xprop -id "$1" _NET_WM_ALLOWED_ACTIONS
}

# Title and border, moving only.
expected_hints='_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa, 0x0, 0x0'

start_wm
wm=${pids[-1]}
"$scrivlet" >"$work/scrivlet.log" 2>&1 &
pids+=("$!")
win=$(wait_window '^Scrivlet - Untitled$')
for round in 1 2; do
    about=$(open_about "$win")
    hints=$(xprop -id "$about" _MOTIF_WM_HINTS)
    [[ "$hints" == "$expected_hints" ]] || fail "opening $round asks for: $hints"
    actions=$(allowed_actions "$about")
    [[ "$actions" == *_NET_WM_ACTION_MOVE* ]] || fail "openbox does not let the box move: $actions"
    for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
        [[ "$actions" != *_NET_WM_ACTION_$action* ]] || fail "openbox allows $action: $actions"
    done
    focus "$about"
    xdotool key Escape
    wait_gone '^About Scrivlet 1.0$'
done

# The same program under a window manager that draws what the box asks for.
kill "$wm"
wait "$wm" 2>/dev/null || true
"$icewm" >"$work/icewm.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
about=$(open_about "$win")
actions=$(allowed_actions "$about")
[[ "$actions" == *_NET_WM_ACTION_MOVE* ]] || fail "IceWM does not let the box move: $actions"
for action in CLOSE MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
    [[ "$actions" != *_NET_WM_ACTION_$action* ]] || fail "IceWM allows $action: $actions"
done
focus "$about"
xdotool key Escape
wait_gone '^About Scrivlet 1.0$'
echo "ok"
