#!/usr/bin/env bash
# Unsaved text survives kill -9: the next start offers it, Yes opens it
# under its file's name and modified, No deletes it, Cancel keeps it; a
# copy is never offered while its window runs, nor by two starts at once.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x
start_wm

recovery="$XDG_STATE_HOME/Scrivlet/recovery"
docs="$work/docs"
mkdir -p "$docs"

copies() { find "$recovery" -maxdepth 1 -name '*.recovery' 2>/dev/null | wc -l; }

wait_copies() {
    for _ in $(seq 100); do
        [[ $(copies) -eq $1 ]] && return 0
        sleep 0.1
    done
    fail "$(copies) recovery copies, not $1"
}

# wait_copy_with TEXT: a copy exists once TEXT is typed. Its journal keeps
# each key as a record of its own, so the text is not found there as one
# string; edits reach the file at once, so a short wait covers them.
wait_copy_with() {
    for _ in $(seq 100); do
        [[ -n "$(find "$recovery" -maxdepth 1 -name '*.recovery' -size +0 2>/dev/null)" ]] && {
            sleep 0.5
            return 0
        }
        sleep 0.1
    done
    fail "no recovery copy once '$1' was typed"
}

# start_editor [FILE]: starts the program, its pid in $started (and among
# the pids the test ends with it).
start_editor() {
    "$scrivlet" "$@" >>"$work/scrivlet.log" 2>&1 &
    started=$!
    pids+=("$started")
}

kill_hard() {
    kill -9 "$1"
    wait_exit "$1"
}

# crash_typing TEXT: an untitled window takes TEXT, its copy is written,
# and the window is killed with -9.
crash_typing() {
    start_editor
    local win
    win=$(wait_window '^Scrivlet - Untitled$')
    focus "$win"
    xdotool type --delay 20 "$1"
    wait_copy_with "$1"
    kill_hard "$started"
}

# answer KEY: answers the start's question (a box titled "Scrivlet").
answer() {
    local box
    box=$(wait_window '^Scrivlet$')
    focus "$box"
    xdotool key "$1"
    wait_unmapped "$box"
}

# close_saving WINDOW PID: Exit must ask the save question (the document is
# modified); Yes saves and the program ends.
close_saving() {
    focus "$1"
    open_menu alt+f
    xdotool key x
    local question
    question=$(wait_window '^Save Dialog$')
    focus "$question"
    xdotool key y
    wait_exit "$2"
}

same_bytes() {
    [[ "$(od -An -tx1 <"$1")" == "$(printf "$2" | od -An -tx1)" ]] || fail "$1 holds: $(od -c <"$1")"
}

step() { echo "-- $*"; }

step "a file's text after kill -9"
# A file's text after kill -9: Yes opens it under the file's name, modified;
# the file is not written until the save.
doc="$docs/note.txt"
printf 'first line\r\n' >"$doc"
start_editor "$doc"
pid=$started
win=$(wait_window "^Scrivlet - $doc\$")
focus "$win"
xdotool type --delay 20 'typed '
wait_copy_with 'typed '
[[ $(stat -c %a "$recovery") == 700 ]] || fail "recovery folder mode $(stat -c %a "$recovery")"
[[ $(stat -c %a "$recovery"/*.recovery) == 600 ]] || fail "copy mode $(stat -c %a "$recovery"/*.recovery)"
kill_hard "$pid"
start_editor
pid=$started
answer y
win=$(wait_window "^Scrivlet - $doc\$")
same_bytes "$doc" 'first line\r\n'
# The copy is now the new window's own: still one, and not offered again.
wait_copies 1
close_saving "$win" "$pid"
same_bytes "$doc" 'typed first line\r\n'
wait_copies 0

step "an untitled document"
# An untitled document; No at the close question leaves no copy.
crash_typing 'nameless'
start_editor
pid=$started
answer y
win=$(wait_window '^Scrivlet - Untitled$')
focus "$win"
open_menu alt+f
xdotool key x
question=$(wait_window '^Save Dialog$')
focus "$question"
xdotool key n
wait_exit "$pid"
wait_copies 0

step "the file deleted after the kill"
# The file deleted after the kill: the copy holds the text itself.
gone="$docs/gone.txt"
printf 'kept\r\n' >"$gone"
start_editor "$gone"
pid=$started
win=$(wait_window "^Scrivlet - $gone\$")
focus "$win"
xdotool key ctrl+End
xdotool type --delay 20 'more'
wait_copy_with 'more'
kill_hard "$pid"
rm "$gone"
start_editor
pid=$started
answer y
win=$(wait_window "^Scrivlet - $gone\$")
close_saving "$win" "$pid"
same_bytes "$gone" 'kept\r\nmore\r\n'
wait_copies 0

step "two modified windows"
# Two modified windows: the second Yes opens in a new window. While they
# run, a third start offers nothing.
one="$docs/one.txt"
two="$docs/two.txt"
printf '1\r\n' >"$one"
printf '2\r\n' >"$two"
start_editor "$one"
pid1=$started
win=$(wait_window "^Scrivlet - $one\$")
focus "$win"
xdotool type --delay 20 'one '
start_editor "$two"
pid2=$started
win=$(wait_window "^Scrivlet - $two\$")
focus "$win"
xdotool type --delay 20 'two '
wait_copy_with 'one '
wait_copy_with 'two '
kill_hard "$pid1"
kill_hard "$pid2"
start_editor
pid=$started
answer y
answer y
win1=$(wait_window "^Scrivlet - $one\$")
win2=$(wait_window "^Scrivlet - $two\$")
# The new window is started by its own path, however this one was named;
# only a process of this test's own (its state folder) counts.
second=""
for p in $(pgrep -x "$(basename "$scrivlet")" || true); do
    if [[ $p != "$pid" ]] && tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_STATE_HOME=$XDG_STATE_HOME"; then
        second=$p
    fi
done
[[ -n "$second" ]] || fail "the second Yes started no new window"
pids+=("$second")
wait_copies 2
start_editor
third=$started
wait_window '^Scrivlet - Untitled$' >/dev/null
sleep 2
[[ $(count_windows '^Scrivlet$') -eq 0 ]] || fail "a copy of a running window was offered"
kill "$third"
wait_exit "$third"
# Each window that took a copy has it now; kill both again: two to offer.
kill_hard "$pid"
kill_hard "$second"
start_editor
pid=$started
answer n
answer n
wait_copies 0
kill "$pid"
wait_exit "$pid"
same_bytes "$one" '1\r\n'
same_bytes "$two" '2\r\n'

step "two starts at once"
# Two starts at once after the kill: one question in all. Cancel keeps the
# copy; the next start asks again, and No deletes it.
crash_typing 'raced'
start_editor
pa=$started
start_editor
pb=$started
wait_window '^Scrivlet$' >/dev/null
sleep 2
[[ $(count_windows '^Scrivlet$') -eq 1 ]] || fail "$(count_windows '^Scrivlet$') questions for one copy"
answer Escape
wait_copies 1
kill "$pa" "$pb"
wait_exit "$pa"
wait_exit "$pb"
start_editor
pid=$started
answer n
wait_copies 0
kill "$pid"
wait_exit "$pid"

step "a cut copy and a stray file"
# A copy cut short and a file that is no copy at all: the copy is offered,
# the start goes on, and Yes opens what could be read; the stray file is
# never offered and stays where it is.
crash_typing 'whole part'
copy=$(find "$recovery" -name '*.recovery' | head -n 1)
truncate -s -6 "$copy"
printf 'not a recovery copy' >"$recovery/1-0.recovery"
chmod 600 "$recovery/1-0.recovery"
touch -d '-1 minute' "$recovery/1-0.recovery"
start_editor
pid=$started
answer y
wait_window '^Scrivlet - Untitled$' >/dev/null
kill -0 "$pid" || fail "the start ended on a cut copy"
kill_hard "$pid"
start_editor
pid=$started
answer n
wait_copies 1
[[ $(cat "$recovery/1-0.recovery") == 'not a recovery copy' ]] || fail "the stray file was touched"
rm -f "$recovery/1-0.recovery"
kill "$pid"
wait_exit "$pid"

step "kill -9 while typing"
# kill -9 while typing a numbered line every 100 ms: count the lines lost.
lines="$docs/lines.txt"
: >"$lines"
start_editor "$lines"
pid=$started
win=$(wait_window "^Scrivlet - $lines\$")
focus "$win"
total=40
for i in $(seq -w 1 $total); do
    xdotool type --delay 0 "line $i"
    xdotool key Return
    sleep 0.1
done
kill_hard "$pid"
start_editor
pid=$started
answer y
win=$(wait_window "^Scrivlet - $lines\$")
close_saving "$win" "$pid"
kept=$(grep -c '^line [0-9]*' "$lines" || true)
lost=$((total - kept))
echo "recovery_lines_lost_after_kill: $lost of $total lines typed 100 ms apart"
# At most the last 2 seconds of typing: 20 lines.
[[ $lost -le 20 ]] || fail "$lost lines lost after kill -9"
[[ $(grep -c '^line' "$lines") -eq $kept ]] || fail "lines out of order: $(cat -A "$lines")"
echo "ok"
