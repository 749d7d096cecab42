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
second=$(pgrep -f "^$scrivlet\$" | grep -v "^$pid\$" | head -n 1 || true)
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
