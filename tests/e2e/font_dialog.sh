#!/usr/bin/env bash
# Change the font and the text colour by keyboard alone in the real font
# dialog, close, and check the stored choice; the next start takes it up and
# stores it again from the editor.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

ini=$(settings_file)
stored() { sed -n "s/^$1=//p" "$ini"; }

start_program "$work/scrivlet.log" '^Scrivlet - Untitled$' "$scrivlet"
focus "$win"
xdotool key ctrl+n

dialog=$(wait_window '^Font$')
focus "$dialog"
# The family box has the focus with its text selected; Tab goes on to the
# size, the style and the colour.
xdotool type --delay 30 'Liberation Serif'
xdotool key Tab
xdotool type --delay 30 '14'
xdotool key Tab Tab
xdotool type --delay 30 'Red'
xdotool key Return
for _ in $(seq 100); do
    [[ $(count_windows '^Font$') -eq 0 ]] && break
    sleep 0.1
done
[[ $(count_windows '^Font$') -eq 0 ]] || fail "the font dialog stayed open"

focus "$win"
open_menu alt+f
xdotool key x
wait_exit "$pid"

[[ -f "$ini" ]] || fail "no settings file"
[[ "$(stored Font)" == "Liberation Serif" ]] || fail "stored font: $(stored Font)"
[[ "$(stored Size)" == "14" ]] || fail "stored size: $(stored Size)"
[[ "$(stored Color)" == "255" ]] || fail "stored colour: $(stored Color)"

# The next start shows a document in the stored font and colour; closing it
# stores them again from the editor.
note="$work/note.txt"
printf 'In the chosen font\r\n' >"$note"
start_program "$work/scrivlet2.log" "^Scrivlet - $note\$" "$scrivlet" "$note"
focus "$win"
open_menu alt+f
xdotool key x
wait_exit "$pid"
[[ "$(stored Font)" == "Liberation Serif" ]] || fail "font after the next start: $(stored Font)"
[[ "$(stored Size)" == "14" ]] || fail "size after the next start: $(stored Size)"
[[ "$(stored Color)" == "255" ]] || fail "colour after the next start: $(stored Color)"
echo "ok"
