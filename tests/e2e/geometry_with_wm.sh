#!/usr/bin/env bash
# Under a real window manager, the window comes back at its stored outer
# size: three starts in a row store the same geometry, the first start's
# being the defaults.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

geometry() { grep -E '^(Top|Left|Height|Width)=' "$(settings_file)" | tr '\n' ' '; }
near() { (( $1 - $2 <= 15 && $2 - $1 <= 15 )); }

runs=()
for run in 1 2 3; do
    start_program "$work/run$run.log" '^Scrivlet - Untitled$' "$scrivlet"
    xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
    sleep 0.5
    open_menu alt+f
    xdotool key x
    wait_exit "$pid"
    runs+=("$(geometry)")
done
[[ "${runs[0]}" == "${runs[1]}" && "${runs[1]}" == "${runs[2]}" ]] \
    || fail "geometry changed between starts: ${runs[*]}"
for pair in Top:420 Left:1525 Height:6045 Width:7000; do
    key=${pair%%:*}
    want=${pair##*:}
    got=$(grep "^$key=" "$(settings_file)" | cut -d= -f2)
    near "$got" "$want" || fail "$key stored as $got, default $want"
done
echo "ok: ${runs[0]}"
