#!/usr/bin/env bash
# Saves of a large file in the real editor, interrupted by SIGTERM and by
# kill -9, and a save under a file size limit: the file is always its whole
# old or whole new text, and no copy of it is left beside it.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
start_x

folder="$work/docs"
mkdir -p "$folder"
big="$folder/big.txt"
awk 'BEGIN { for (i = 1; i <= 800000; i++) printf "line %d of a long document, to take a while to save\r\n", i }' >"$big"

temps() { find "$folder" -maxdepth 1 -name '.big.txt.scrivlet-*' | wc -l; }
size() { stat -c %s "$1"; }

# Starts the editor on FILE, types a character and presses Ctrl+S; prints the pid.
start_save() {
    "$scrivlet" "$1" >>"$work/scrivlet.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local win
    win=$(wait_window "^Scrivlet - $1\$")
    focus "$win"
    xdotool type --delay 20 'x'
    sleep 0.3
    xdotool key ctrl+s
    echo "$pid"
}

# SIGTERM while the temporary file is being written: it is removed.
before=$(size "$big")
pid=$(start_save "$big")
for _ in $(seq 2000); do
    [[ $(temps) -gt 0 ]] && break
    sleep 0.005
done
[[ $(temps) -gt 0 ]] || fail "no temporary file seen during the save (file $(size "$big") bytes, was $before)"
kill -TERM "$pid"
wait_exit "$pid"
[[ $(temps) -eq 0 ]] || fail "SIGTERM left a temporary file"
after=$(size "$big")
[[ $after -eq $before || $after -eq $((before + 3)) ]] || fail "file is $after bytes after SIGTERM, was $before"

# kill -9 at random moments of the save: the file stays whole.
for round in $(seq 1 6); do
    before=$(size "$big")
    pid=$(start_save "$big")
    sleep "0.$((RANDOM % 30))"
    kill -9 "$pid"
    wait_exit "$pid"
    after=$(size "$big")
    [[ $after -eq $before || $after -eq $((before + 3)) ]] \
        || fail "round $round: file is $after bytes, was $before"
done

# One clean save clears what the killed ones left.
before=$(size "$big")
pid=$(start_save "$big")
for _ in $(seq 300); do
    [[ $(size "$big") -ne $before ]] && break
    sleep 0.1
done
[[ $(size "$big") -eq $((before + 3)) ]] || fail "the clean save did not write the file"
kill -TERM "$pid"
wait_exit "$pid"
[[ $(temps) -eq 0 ]] || fail "temporary files left after a clean save: $(ls -a "$folder")"
[[ $(ls -A "$folder") == big.txt ]] || fail "the folder holds more than the file: $(ls -A "$folder")"

# Under a file size limit the save fails with a message; the editor lives on.
small="$folder/small.txt"
head -c 700000 "$big" >"$small"
cp "$small" "$work/small.orig"
(ulimit -f 512; exec "$scrivlet" "$small") >>"$work/scrivlet.log" 2>&1 &
pid=$!
pids+=("$pid")
win=$(wait_window "^Scrivlet - $small\$")
focus "$win"
xdotool type --delay 20 'x'
sleep 0.3
xdotool key ctrl+s
box=$(wait_window '^Scrivlet$')
kill -0 "$pid" || fail "the editor died of the file size limit"
focus "$box"
xdotool key Return
sleep 0.5
kill -0 "$pid" || fail "the editor ended after the message"
cmp -s "$small" "$work/small.orig" || fail "the limited save changed the file"
[[ $(ls -A "$folder" | sort | tr '\n' ' ') == "big.txt small.txt " ]] || fail "left behind: $(ls -A "$folder")"
wait_window "^Scrivlet - $small\$" >/dev/null
echo "ok"
