#!/usr/bin/env bash
# Builds Scrivlet (Release) and runs the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSCRIVLET_TESTS=OFF -DSCRIVLET_BENCH=ON >/dev/null
cmake --build "$root/build/release"
for b in "$root"/build/release/bench/bench_*; do
    [[ -x "$b" ]] && QT_QPA_PLATFORM=offscreen "$b" "$@"
done
