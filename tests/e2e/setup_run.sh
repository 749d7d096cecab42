#!/usr/bin/env bash
# The built setup, started from a copy of its kit on drive d: of a drive
# map onto scratch folders, its real message boxes answered by keys: Yes to
# install, Yes to the shortcut, OK to "Setup is complete". Then a second run
# from a kit without the shortcut file ends with the run-time error report
# and a non-zero exit status, the files of the first run still in place.
source "$(dirname "$0")/lib.sh"
kit=$1
start_x
start_wm

mkdir -p "$work/c/program files" "$work/c/windows/system" "$work/c/windows/Start Menu/Programs" "$work/d"
cp -a "$kit" "$work/d/kit"
cat >"$work/c/windows/system/regsvr32" <<SH
#!/bin/sh
printf '%s|%s\n' "\$(pwd)" "\$*" >>"$work/registered.log"
SH
chmod +x "$work/c/windows/system/regsvr32"
export SCRIVLET_DRIVES="c=$work/c;d=$work/d"

# answer KEY: sends KEY to the installer's message box and waits until it is gone.
answer() {
    local box
    box=$(wait_window '^Scrivlet Setup$')
    xdotool windowactivate --sync "$box" 2>/dev/null || focus "$box"
    sleep 0.3
    xdotool key "$1"
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Scrivlet Setup$' 2>/dev/null | grep -qx "$box" || return 0
        sleep 0.1
    done
    fail "the message box stays open after $1"
}

cd "$work/d/kit"
./setup >"$work/setup.log" 2>&1 &
pid=$!
pids+=("$pid")
backdrop=$(wait_window '^Varnholt Setup$')
width=$(xwininfo -id "$backdrop" | awk '/Width:/ {print $2}')
(( width >= 1200 )) || fail "the backdrop is $width pixels wide, not the screen"
answer alt+y
answer alt+y
answer Return
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "setup ended with $status"

installed="$work/c/program files/Varnholt/Scrivlet"
cmp -s "$installed/scrivlet" "$kit/scrivlet" || fail "the editor was not copied"
[[ -x "$installed/scrivlet" ]] || fail "the copied editor is not a program"
cmp -s "$installed/readme.txt" "$kit/readme.txt" || fail "the readme was not copied"
for f in Softbttn.ocx Richtx32.ocx comdlg32.ocx comctl32.ocx; do
    [[ -f "$work/c/windows/system/$f" ]] || fail "$f was not copied"
done
cmp -s "$work/c/windows/Start Menu/Programs/Scrivlet.lnk" "$kit/scrivlet.lnk" || fail "no shortcut"
for _ in $(seq 100); do
    [[ -f "$work/registered.log" && $(wc -l <"$work/registered.log") -ge 4 ]] && break
    sleep 0.1
done
sort "$work/registered.log" >"$work/registered.sorted"
printf '%s|/s %s\n' "$work/c/windows/system" Richtx32.ocx "$work/c/windows/system" Softbttn.ocx \
    "$work/c/windows/system" comctl32.ocx "$work/c/windows/system" comdlg32.ocx >"$work/expected"
diff "$work/expected" "$work/registered.sorted" >&2 || fail "registrations differ"

# A second run: the controls are found, the missing shortcut file stops it.
rm "$work/d/kit/scrivlet.lnk" "$work/c/windows/Start Menu/Programs/Scrivlet.lnk"
./setup >"$work/setup2.log" 2>&1 &
pid=$!
pids+=("$pid")
answer alt+y
answer alt+y
answer Return
status=0
wait "$pid" || status=$?
[[ $status -ne 0 ]] || fail "setup ended with 0 after a failed step"
[[ $(count_windows '^Varnholt Setup$') -eq 0 ]] || fail "the backdrop stays up"
[[ -f "$installed/scrivlet" && -f "$installed/readme.txt" ]] || fail "the first run's files are gone"
[[ ! -e "$work/c/windows/Start Menu/Programs/Scrivlet.lnk" ]] || fail "a shortcut appeared"
[[ $(wc -l <"$work/registered.log") -eq 4 ]] || fail "the second run registered controls"
echo "ok"
