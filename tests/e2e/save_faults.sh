#!/usr/bin/env bash
# Saves of a large file in the real editor, interrupted by SIGTERM and by
# kill -9, and a save under a file size limit: the file is always its whole
# old or whole new text, and no copy of it is left beside it. As root also
# a save folder of another user with a hostile record (also as the cache
# folder of an older start), and links planted in a sticky folder over the
# open document and over the folder it lies in.
source "$(dirname "$0")/lib.sh"
scrivlet=$1
kill_on_create=$2
start_x

folder="$work/docs"
mkdir -p "$folder"
big="$folder/big.txt"
awk 'BEGIN { for (i = 1; i <= 800000; i++) printf "line %d of a long document, to take a while to save\r\n", i }' >"$big"

temps() { find "$folder" -maxdepth 1 -name '.big.txt.scrivlet-*' | wc -l; }
size() { stat -c %s "$1"; }

# Starts the editor on FILE and types a character; prints the pid.
# The recovery copies that killed windows leave are offered at the next
# start; they are not this test's concern (recovery.sh), so none are kept.
start_edit() {
    local pid win
    rm -rf "$XDG_STATE_HOME/Scrivlet/recovery"
    start_program "$work/scrivlet.log" "^Scrivlet - $1\$" "$scrivlet" "$1"
    focus "$win"
    xdotool type --delay 20 'x'
    sleep 0.3
    echo "$pid"
}
# The same, then Ctrl+S.
start_save() {
    start_edit "$1"
    xdotool key ctrl+s
}

# SIGTERM while the temporary file is being written: it is removed. The
# signal goes the moment the file is made, however busy the machine.
before=$(size "$big")
pid=$(start_edit "$big")
"$kill_on_create" "$folder" .big.txt.scrivlet- "$pid" >"$work/seen" &
watcher=$!
pids+=("$watcher")
for _ in $(seq 100); do
    [[ -s "$work/seen" ]] && break
    sleep 0.05
done
[[ $(head -n 1 "$work/seen") == watching ]] || fail "the folder is not watched"
xdotool key ctrl+s
wait "$watcher" || fail "no temporary file made by the save (file $(size "$big") bytes, was $before)"
wait_exit "$pid"
[[ $(temps) -eq 0 ]] || fail "SIGTERM left a temporary file"
after=$(size "$big")
[[ $after -eq $before || $after -eq $((before + 1)) ]] || fail "file is $after bytes after SIGTERM, was $before"

# kill -9 at random moments of the save: the file stays whole.
for round in $(seq 1 6); do
    before=$(size "$big")
    pid=$(start_save "$big")
    sleep "0.$((RANDOM % 30))"
    kill -9 "$pid"
    wait_exit "$pid"
    after=$(size "$big")
    [[ $after -eq $before || $after -eq $((before + 1)) ]] \
        || fail "round $round: file is $after bytes, was $before"
done

# One clean save clears what the killed ones left.
before=$(size "$big")
pid=$(start_save "$big")
for _ in $(seq 300); do
    [[ $(size "$big") -ne $before ]] && break
    sleep 0.1
done
[[ $(size "$big") -eq $((before + 1)) ]] || fail "the clean save did not write the file"
kill -TERM "$pid"
wait_exit "$pid"
[[ $(temps) -eq 0 ]] || fail "temporary files left after a clean save: $(ls -a "$folder")"
[[ $(ls -A "$folder") == big.txt ]] || fail "the folder holds more than the file: $(ls -A "$folder")"

# Under a file size limit the save fails with a message; the editor lives on.
# The recovery copy cannot be kept either: that is said once, not per key.
small="$folder/small.txt"
head -c 700000 "$big" >"$small"
cp "$small" "$work/small.orig"
rm -rf "$XDG_STATE_HOME/Scrivlet/recovery"
start_program "$work/scrivlet.log" "^Scrivlet - $small\$" limit_file_size 512 "$scrivlet" "$small"
focus "$win"
xdotool type --delay 20 'x'
box=$(wait_window '^Scrivlet$')
kill -0 "$pid" || fail "the editor died of the file size limit on its recovery copy"
focus "$box"
xdotool key Return
wait_gone '^Scrivlet$'
focus "$win"
xdotool type --delay 20 'yz'
sleep 1
[[ $(count_windows '^Scrivlet$') -eq 0 ]] || fail "the recovery copy's failure was said again"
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
kill -TERM "$pid"
wait_exit "$pid"

if [[ $(id -u) == 0 ]]; then
    as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c "$1"; }
    shared=$(mktemp -d /tmp/scrivlet-e2e-shared.XXXXXX)
    trap 'rm -rf "$shared"; cleanup' EXIT
    chmod 0755 "$shared"

    # A save folder of another user, holding a record that names a file
    # outside it: the start names the folder and deletes nothing.
    cache="$shared/cache"
    mkdir "$cache"
    chown nobody "$cache"
    printf 'the victim' >"$shared/victim.txt"
    as_nobody "mkdir -p '$cache/Scrivlet/saves' '$cache/Scrivlet/backups' &&
        printf 'scrivlet save 1\nI\0/x\0%s\0' '$cache/Scrivlet/backups/../../../victim.txt' \
            >'$cache/Scrivlet/saves/99999-0.save'"
    start_program "$work/scrivlet.log" '^Scrivlet$' env XDG_STATE_HOME="$cache" "$scrivlet"
    box=$win
    [[ $(cat "$shared/victim.txt") == "the victim" ]] || fail "the start deleted or changed the victim file"
    [[ -f "$cache/Scrivlet/saves/99999-0.save" ]] || fail "the start touched the other user's record"
    focus "$box"
    xdotool key Return
    wait_window '^Scrivlet - Untitled$' >/dev/null
    kill -TERM "$pid"
    wait_exit "$pid"
    # The same as the cache folder where older starts kept records: taken
    # up only under the same checks, so nothing there is touched.
    XDG_CACHE_HOME="$cache" "$scrivlet" >>"$work/scrivlet.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_window '^Scrivlet - Untitled$' >/dev/null
    [[ $(cat "$shared/victim.txt") == "the victim" ]] || fail "the start deleted or changed the victim file"
    [[ -f "$cache/Scrivlet/saves/99999-0.save" ]] || fail "the start touched the other user's old record"
    kill -TERM "$pid"
    wait_exit "$pid"

    # In a sticky folder everyone may write, another user swaps the open
    # document for a link to a file of ours: the save is refused.
    mkdir -m 1777 "$shared/st"
    printf 'my secret' >"$work/secret.txt"
    notes="$shared/st/notes.txt"
    as_nobody "printf 'shared notes\r\n' >'$notes'"
    start_program "$work/scrivlet.log" "^Scrivlet - $notes\$" "$scrivlet" "$notes"
    as_nobody "ln -sf '$work/secret.txt' '$notes'"
    focus "$win"
    xdotool type --delay 20 'x'
    sleep 0.3
    xdotool key ctrl+s
    box=$(wait_window '^Scrivlet$')
    [[ $(cat "$work/secret.txt") == "my secret" ]] || fail "the save wrote through another user's link"
    [[ -L "$notes" ]] || fail "the link was replaced"
    focus "$box"
    xdotool key Return
    wait_window "^Scrivlet - $notes\$" >/dev/null
    kill -0 "$pid" || fail "the editor ended after the refused save"
    kill -TERM "$pid"
    wait_exit "$pid"

    # There another user swaps the folder the open document lies in for a
    # link to a folder of ours: the save is refused as well.
    mkdir -m 0700 "$work/secret"
    printf 'my notes' >"$work/secret/notes.txt"
    as_nobody "mkdir '$shared/st/work' && printf 'shared notes\r\n' >'$shared/st/work/notes.txt'"
    notes="$shared/st/work/notes.txt"
    start_program "$work/scrivlet.log" "^Scrivlet - $notes\$" "$scrivlet" "$notes"
    as_nobody "mv '$shared/st/work' '$shared/st/old' && ln -s '$work/secret' '$shared/st/work'"
    focus "$win"
    xdotool type --delay 20 'x'
    sleep 0.3
    xdotool key ctrl+s
    box=$(wait_window '^Scrivlet$')
    [[ $(cat "$work/secret/notes.txt") == "my notes" ]] || fail "the save wrote through another user's folder link"
    [[ $(ls -A "$work/secret") == notes.txt ]] || fail "the save left files in the linked folder: $(ls -A "$work/secret")"
    focus "$box"
    xdotool key Return
    wait_window "^Scrivlet - $notes\$" >/dev/null
    kill -0 "$pid" || fail "the editor ended after the refused save"
fi
echo "ok"
