#!/usr/bin/env bash
# The whole command line is the document's path: a relative one means the
# folder the program was started in, and the toolkit takes none of it as
# its own options.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

notes="$work/notes"
mkdir -p "$notes"
printf 'to do\r\n' >"$notes/todo.txt"
printf 'reversed\r\n' >"$notes/-reverse"
printf 'platform\r\n' >"$notes/-platform offscreen"
printf 'above\r\n' >"$work/up.txt"
ini=$(settings_file)

# open_from_notes EXPECTED-PATH ARGS...: started in the notes folder, the
# window names the absolute path, which also becomes the first recent file.
open_from_notes() {
    local expected=$1
    shift
    local pid win
    start_program "$work/run.log" "^Scrivlet - ${expected//./\\.}\$" in_folder "$notes" "$scrivlet" "$@"
    grep -qxF "RecentFile1=$expected" "$ini" || fail "recent file: $(grep RecentFile1 "$ini")"
    xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
    xdotool key alt+f
    wait_program_windows 2 || fail "the File menu did not open for $*"
    xdotool key x
    wait_exit "$pid"
}

open_from_notes "$notes/todo.txt" todo.txt
open_from_notes "$work/up.txt" ../up.txt
# Options of the toolkit are names like any other: "-reverse" would mirror
# the window and open nothing; "-platform offscreen" would show no window.
open_from_notes "$notes/-reverse" -reverse
open_from_notes "$notes/-platform offscreen" -platform offscreen

# A name with bytes 0xff 0xfe, beside its twin that holds two U+FFFD: the
# window shows it readably, and it is the one read, noted and saved.
bad=$'bad\xff\xfename.txt'
twin=$'bad\xef\xbf\xbd\xef\xbf\xbdname.txt'
printf 'target\r\n' >"$notes/$bad"
printf 'twin\r\n' >"$notes/$twin"
start_program "$work/run.log" $'^Scrivlet - .*/bad\xef\xbf\xbd\xef\xbf\xbdname\\.txt$' in_folder "$notes" "$scrivlet" "$bad"
grep -qxF "RecentFile1=$notes/"$'bad\xef\x9f\xbf\xef\x9f\xbename.txt' "$ini" \
    || fail "recent file not kept as bytes: $(grep RecentFile1 "$ini" | od -c | head -3)"
xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
xdotool type --delay 50 "x"
xdotool key ctrl+s
for _ in $(seq 100); do
    [[ "$(cat "$notes/$bad")" == x* ]] && break
    sleep 0.1
done
cmp -s "$notes/$bad" <(printf 'xtarget\r\n') || fail "saved: $(od -c "$notes/$bad" | head -3)"
cmp -s "$notes/$twin" <(printf 'twin\r\n') || fail "the twin changed: $(od -c "$notes/$twin" | head -3)"
[[ $(ls "$notes" | wc -l) == 5 ]] || fail "files beside them: $(ls "$notes")"
xdotool key alt+f
wait_program_windows 2 || fail "the File menu did not open"
xdotool key x
wait_exit "$pid"

# Started in a folder whose name is not UTF-8, a relative name is taken
# from that very folder.
odd="$work/"$'dir\xff'
mkdir -p "$odd"
printf 'inside\r\n' >"$odd/in.txt"
run_in_odd_folder() {
    start_program "$work/run.log" $'^Scrivlet - .*/dir\xef\xbf\xbd/in\\.txt$' in_folder "$odd" "$scrivlet" in.txt
    grep -qxF "RecentFile1=$work/"$'dir\xef\x9f\xbf/in.txt' "$ini" \
        || fail "recent file from a folder not UTF-8: $(grep RecentFile1 "$ini" | od -c | head -3)"
    xdotool windowactivate --sync "$win" 2>/dev/null || focus "$win"
    xdotool key alt+f
    wait_program_windows 2 || fail "the File menu did not open"
    xdotool key x
    wait_exit "$pid"
}
run_in_odd_folder

# Exactly --help or --version is answered on standard output, with no
# display, no window and no recent file; after "--" it is a name.
before=$(md5sum <"$ini")
for option in --help --version; do
    out=$(cd "$notes" && env -u DISPLAY "$scrivlet" "$option") || fail "$option: exit $?"
    case $option in
    --help) [[ $out == "Usage: scrivlet [FILE]"* && $out == *"--version  show the version and exit"* ]] \
        || fail "--help printed: $out" ;;
    --version) [[ $out == "Scrivlet 1.0" ]] || fail "--version printed: $out" ;;
    esac
done
[[ $(md5sum <"$ini") == "$before" ]] || fail "--help or --version changed the settings"
[[ ! -e "$notes/--help" ]] || fail "--help made a file"
printf 'a file named --help\r\n' >"$notes/--help"
open_from_notes "$notes/--help" -- --help
echo "ok"
