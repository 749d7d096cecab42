#!/usr/bin/env bash
# New Window starts a second real instance; both share the settings store.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

start_program "$work/first.log" '^Scrivlet - Untitled$' "$scrivlet"
focus "$win"
open_menu alt+f
xdotool key w
for _ in $(seq 100); do
    [[ $(count_windows '^Scrivlet - Untitled$') -ge 2 ]] && break
    sleep 0.1
done
[[ $(count_windows '^Scrivlet - Untitled$') -ge 2 ]] || fail "no second window"
# The second process is the one behind the other window on this test's own
# display: a search by command line would also find other tests' programs.
second=""
for w in $(xdotool search --onlyvisible --name '^Scrivlet - Untitled$' 2>/dev/null); do
    p=$(xdotool getwindowpid "$w" 2>/dev/null || true)
    [[ -n "$p" && "$p" != "$pid" ]] && { second=$p; break; }
done
[[ -n "$second" ]] || fail "no second process"
pids+=("$second")

# Hide the toolbar in the first window and close it; then close the second.
focus "$win"
xdotool key ctrl+t
open_menu alt+f
xdotool key x
wait_exit "$pid"
grep -q '^Toolbar=False$' "$(settings_file)" || fail "first instance did not store its settings"

other=$(wait_window '^Scrivlet - Untitled$')
focus "$other"
open_menu alt+f
xdotool key x
wait_exit "$second"
# The instance closed last decides the stored values.
grep -q '^Toolbar=True$' "$(settings_file)" || fail "last instance did not decide"
echo "ok"
