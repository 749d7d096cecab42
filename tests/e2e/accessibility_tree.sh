#!/usr/bin/env bash
# The program as a screen reader meets it: its accessibility tree read
# through AT-SPI on a private session bus, every showing control named,
# the document's text read by character, word and line (of a document
# with LF line breaks, then of one with CR LF), its text and caret as typed
# and moved by real keys, the caret and selection events that follow the
# arrow keys, and the text changes of typing, Paste, Return, Undo and
# Delete.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
"$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is missing"
[[ -x "$launcher" ]] || fail "at-spi-bus-launcher is missing"
start_x
start_wm

# A session bus of the test's own, and the accessibility bus on it.
{ read -r address; read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
[[ -n "$bus_pid" ]] || fail "no session bus"
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS=$address
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
        && break
    sleep 0.1
done
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
    || fail "no accessibility bus: $(cat "$work/launcher.log")"

mkdir -p "$work/c/docs"
export SCRIVLET_DRIVES="c=$work/c" SCRIVLET_SHOW_HIDDEN_PANES=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# run DOCUMENT CONTENT [tables]: the editor on a document of that content.
# The unchanged one comes first: an edited one leaves a recovery copy.
run() {
    local doc="$work/$1"
    printf "$2" >"$doc"
    "$scrivlet" "$doc" >>"$work/scrivlet.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    win=$(wait_window "^Scrivlet - $doc\$")
    xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
    sleep 0.5
    "$python" "$(dirname "$0")/accessibility_tree.py" Scrivlet "$(cat "$doc")" "$1" "${@:3}" \
        || fail "the accessibility tree of $1 is not as a screen reader needs it"
    kill "$pid"
    wait_exit "$pid"
}
run unix.txt 'first line\nsecond' tables
run notes.txt 'first line\r\nsecond'
echo "ok"
