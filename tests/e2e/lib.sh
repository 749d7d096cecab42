# Shared steps of the end-to-end tests: a private X server, a private
# configuration folder, and waiting for windows and files.
set -euo pipefail

work=$(mktemp -d /tmp/scrivlet-e2e.XXXXXX)
export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache"
export XDG_STATE_HOME="$work/state"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER
xvfb_pid=""
pids=()

cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A failure shows the end of what the programs printed, which is often the
# cause (an abort, a warning from Qt).
fail() {
    echo "FAIL: $*" >&2
    local f
    for f in "$work"/*.log; do
        [[ -s "$f" ]] || continue
        echo "--- the end of ${f##*/}:" >&2
        tail -n 20 "$f" >&2
    done
    exit 1
}

start_x() {
    # Xvfb picks a free display itself, so suites running side by side never
    # share one. Without -noreset the server resets when its last client
    # leaves (the readiness check below), and a program connecting during
    # that reset is refused.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb gave no display"
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 50); do
        xdotool getmouselocation >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "no X server"
}

# wait_window NAME-REGEX: prints the id of the first visible window whose name matches.
wait_window() {
    local id
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window named '$1'"
}

count_windows() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l
}

focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.3
}

wait_file() {
    for _ in $(seq 100); do
        [[ -s "$1" ]] && return 0
        sleep 0.1
    done
    fail "no file $1"
}

wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "process $1 did not end"
}

settings_file() { echo "$XDG_CONFIG_HOME/Scrivlet/Scrivlet.ini"; }

# A real window manager, so that frames, activation and maximizing are real.
# With many X servers starting side by side, openbox now and then fails to
# open a display that already answers others: it is started again then.
start_wm() {
    local wm
    for _ in 1 2 3; do
        openbox >"$work/wm.log" 2>&1 &
        wm=$!
        pids+=("$wm")
        for _ in $(seq 300); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.1
        done
    done
    fail "no window manager: $(cat "$work/wm.log" 2>/dev/null)"
}

wait_gone() {
    for _ in $(seq 150); do
        [[ $(count_windows "$1") -eq 0 ]] && return 0
        sleep 0.1
    done
    fail "window '$1' did not close"
}

# Visible windows of the program: the main window, its dialogs and menus.
count_program_windows() {
    xdotool search --onlyvisible --class scrivlet 2>/dev/null | wc -l
}

# wait_program_windows N: waits until exactly N windows of the program show.
wait_program_windows() {
    for _ in $(seq 100); do
        [[ $(count_program_windows) -eq $1 ]] && return 0
        sleep 0.1
    done
    return 1
}

# start_program LOG TITLE COMMAND...: starts COMMAND (the editor, or a
# function such as in_folder that ends in it) with its output added to LOG,
# and waits for its window named TITLE (a regex). Sets pid and win.
start_program() {
    local log=$1 title=$2
    shift 2
    "$@" >>"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    win=$(wait_window "$title")
}

# in_folder FOLDER COMMAND...: runs COMMAND from FOLDER.
in_folder() {
    cd "$1" || exit 1
    shift
    exec "$@"
}

# open_menu KEY: presses the key of a menu and waits until the menu shows.
open_menu() {
    local before
    before=$(count_program_windows)
    xdotool key "$1"
    for _ in $(seq 100); do
        [[ $(count_program_windows) -gt $before ]] && return 0
        sleep 0.1
    done
    fail "$1 opened no menu"
}

# wait_unmapped ID: waits until the window ID (a menu, a box) no longer shows.
wait_unmapped() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --class scrivlet 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    fail "window $1 stays shown"
}

# wait_bytes FILE EXPECTED: waits until FILE holds the bytes that
# od -An -tx1 shows as EXPECTED.
wait_bytes() {
    local actual=""
    for _ in $(seq 100); do
        actual=$(od -An -tx1 <"$1" 2>/dev/null || true)
        [[ "$actual" == "$2" ]] && return 0
        sleep 0.1
    done
    fail "$1 holds $actual"
}

# screen_sum X Y W H: a checksum of what the screen shows there.
screen_sum() {
    import -window root -crop "$3x$4+$1+$2" +repage rgb:- 2>/dev/null | md5sum
}

# wait_repainted X Y W H BEFORE: waits until the screen there differs from
# the checksum BEFORE: the program has drawn the change it was asked for.
wait_repainted() {
    for _ in $(seq 100); do
        [[ "$(screen_sum "$1" "$2" "$3" "$4")" != "$5" ]] && return 0
        sleep 0.1
    done
    fail "nothing changed at $3x$4+$1+$2"
}

# wait_steady WIN: waits until the window stays where it is, seen three
# times in a row, after the window manager has acted on a change.
wait_steady() {
    local last="" now same=0
    for _ in $(seq 100); do
        now=$(xwininfo -id "$1" 2>/dev/null | grep -E 'Absolute|Width|Height' | tr -d ' \n')
        if [[ "$now" == "$last" ]]; then
            same=$((same + 1))
            ((same >= 3)) && return 0
        else
            same=0
            last=$now
        fi
        sleep 0.1
    done
    fail "window $1 keeps moving"
}

# window_corner WIN: the screen position of the window's inside, "X Y".
window_corner() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'
}

# limit_file_size BLOCKS COMMAND...: runs COMMAND under ulimit -f BLOCKS.
limit_file_size() {
    ulimit -f "$1"
    shift
    exec "$@"
}
