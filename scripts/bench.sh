#!/usr/bin/env bash
# Builds Scrivlet (Release) and runs the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --bench
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSCRIVLET_TESTS=OFF -DSCRIVLET_BENCH=ON >/dev/null
cmake --build "$root/build/release"
# Only the benchmark programs: the build folder also holds bench_*_autogen.
for b in "$root"/build/release/bench/bench_*; do
    [[ -f "$b" && -x "$b" ]] || continue
    QT_QPA_PLATFORM=offscreen "$b" "$@"
done
# A real window under Xvfb with openbox, idle on a 10 MB single line.
"$root/bench/idle_cpu.sh" "$root/build/release/scrivlet"
