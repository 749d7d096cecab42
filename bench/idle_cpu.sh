#!/usr/bin/env bash
# CPU time an idle, focused window uses while it holds a 10 MB single-line
# document, against the wall time it sat there. Runs the real program under
# a private Xvfb with openbox, where the caret really blinks.
# usage: idle_cpu.sh PROGRAM
set -euo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/e2e/lib.sh"
seconds=10

start_x
start_wm
head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' 'x' >"$work/line.txt"
"$program" "$work/line.txt" >"$work/scrivlet.log" 2>&1 &
pid=$!
pids+=("$pid")
win=$(wait_window "Scrivlet - .*line.txt")
focus "$win"

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
# The first paint lays the whole line out, for seconds: wait until a second
# passes with the program busy for less than half of it.
settled=0
for _ in $(seq 60); do
    t0=$(ticks)
    sleep 1
    (( $(ticks) - t0 < hz / 2 )) && { settled=1; break; }
done
# A program still busy after a minute is no idle figure.
(( settled )) || { echo "bench idle_cpu_10MB_line: the program stayed busy for 60 s" >&2; exit 1; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v used=$((after - before)) -v hz="$hz" -v wall="$seconds" 'BEGIN {
    cpu = used / hz
    printf "bench idle_cpu_10MB_line: %.2f cpu_s vs wall_time %.2f s ratio %.3f\n", cpu, wall, cpu / wall
}'
