#!/usr/bin/env bash
# Installs what is missing, builds Scrivlet (Release) and starts it.
# Usage: scripts/run.sh [file]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSCRIVLET_TESTS=OFF -DSCRIVLET_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target scrivlet
exec "$root/build/release/scrivlet" "$@"
