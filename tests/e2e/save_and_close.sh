#!/usr/bin/env bash
# Type into the real editor, save through the real save dialog, close it,
# and check the bytes on disk and the stored settings.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

start_program "$work/scrivlet.log" '^Scrivlet - Untitled$' "$scrivlet"
focus "$win"
xdotool type --delay 30 'Hello, e2e'
xdotool key Return
xdotool type --delay 30 'second line'
xdotool key ctrl+s

dialog=$(wait_window '^Save As$')
focus "$dialog"
out="$work/saved note.txt"
xdotool type --delay 20 "$out"
xdotool key Return
wait_file "$out"
wait_window "^Scrivlet - $work/saved note.txt\$" >/dev/null

expected=$(printf 'Hello, e2e\r\nsecond line\r\n' | od -An -tx1)
actual=$(od -An -tx1 <"$out")
[[ "$expected" == "$actual" ]] || fail "saved bytes differ: $actual"

# Close through the File menu: Alt+F, then E&xit.
focus "$win"
open_menu alt+f
xdotool key x
wait_exit "$pid"

ini=$(settings_file)
[[ -f "$ini" ]] || fail "no settings file"
keys=$(sed -n '/^\[Settings\]/,/^\[/p' "$ini" | grep -o '^[A-Za-z]*=' | tr -d '=' | tr '\n' ' ')
[[ "$keys" == "Top Left Height Width Font Size BG Color SaveSettings Max Toolbar Bold Italic " ]] \
    || fail "stored keys: $keys"
grep -q '^SaveSettings=True$' "$ini" || fail "SaveSettings not stored"
grep -q '^Font=Arial$' "$ini" || fail "font not stored"
grep -q '^Size=10$' "$ini" || fail "size not stored"
echo "ok"
