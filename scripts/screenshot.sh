#!/usr/bin/env bash
# Makes docs/screenshot.png, the window the README shows: the program built
# as scripts/run.sh builds it, on a sample document, under a private X
# server with openbox, so the picture stays true to what the program shows.
# Usage: scripts/screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --test
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSCRIVLET_TESTS=OFF -DSCRIVLET_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target scrivlet
source "$root/tests/e2e/lib.sh"
start_x
start_wm
sample="$work/notes.txt"
cat >"$sample" <<'TEXT'
Scrivlet keeps one plain-text document at a time.

- A save replaces the file only once the whole new text is on disk.
- A file comes back as it was: its line breaks, its byte order mark,
  its code page and its stray bytes.
- While the text has unsaved changes, a recovery copy is kept, and the
  next start after a crash offers it.
TEXT
start_program "$work/run.log" '^Scrivlet - .*notes\.txt$' "$root/build/release/scrivlet" "$sample"
xdotool windowsize --sync "$win" 720 400
xdotool windowmove --sync "$win" 20 20
xdotool key --window "$win" ctrl+End
sleep 1
# The window with its frame, as a desktop shows it.
import -frame -window "$win" "$root/docs/screenshot.png"
echo "wrote docs/screenshot.png"
