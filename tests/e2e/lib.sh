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

fail() { echo "FAIL: $*" >&2; exit 1; }

start_x() {
    # Xvfb picks a free display itself, so suites running side by side never
    # share one.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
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
start_wm() {
    openbox >"$work/wm.log" 2>&1 &
    pids+=("$!")
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "no window manager"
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
