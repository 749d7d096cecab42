#!/usr/bin/env bash
# Installs what is missing (Xvfb, xdotool and fonts included), builds
# Scrivlet with its tests and runs every test through CTest.
# Set SCRIVLET_SANITIZE=1 to build and test with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --test
build="$root/build/test"
sanitize=OFF
if [[ "${SCRIVLET_SANITIZE:-0}" == 1 ]]; then
    build="$root/build/sanitize"
    sanitize=ON
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSCRIVLET_SANITIZE=$sanitize >/dev/null
cmake --build "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
