#!/usr/bin/env bash
# Runs a command against a private X server of its own (Xvfb picks a free
# display), for tests that need the desktop services of a real platform.
# Usage: with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
dir=$(mktemp -d /tmp/scrivlet-xvfb.XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    [[ -s "$dir/display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[[ -s "$dir/display" ]] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER
"$@"
