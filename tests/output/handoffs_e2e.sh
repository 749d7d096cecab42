#!/usr/bin/env bash
# The real program under Xvfb, driven by keys: Preview in Browser, the home
# page and the mail link reach a stand-in xdg-open first on PATH; the About
# box opens from the Help menu, closes with Enter, and leaves the unsaved
# document's question in place.
source "$(dirname "$0")/../e2e/lib.sh"
scrivlet=$1
start_x

mkdir -p "$work/bin" "$work/web pages"
cat >"$work/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened.log"
SH
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

page="$work/web pages/Überblick #1 100%.htm"
printf '<p>saved</p>\r\n' >"$page"

opened() { [[ -f "$work/opened.log" ]] && wc -l <"$work/opened.log" || echo 0; }
wait_opened() {
    for _ in $(seq 100); do
        [[ $(opened) -ge $1 ]] && return 0
        sleep 0.1
    done
    fail "the opener got $(opened) item(s), not $1"
}

start_program "$work/scrivlet.log" "^Scrivlet - " "$scrivlet" "$page"
focus "$win"
xdotool type --delay 30 'edited'

# File menu: New, Open, Save, Save As, Print, Printer Setup, Preview in Browser.
open_menu alt+f
xdotool key Down Down Down Down Down Down Return
wait_opened 1
url=$(sed -n 1p "$work/opened.log")
path=$(python3 -c 'import sys, urllib.parse as u; p = u.urlparse(sys.argv[1]); print(p.scheme + " " + u.unquote(p.path))' "$url")
[[ "$path" == "file $page" ]] || fail "preview opened $url"

open_menu alt+h
xdotool key Return
wait_opened 2
open_menu alt+h
xdotool key Down Return
wait_opened 3
[[ "$(sed -n 2p "$work/opened.log")" == https://* ]] || fail "home page: $(sed -n 2p "$work/opened.log")"
[[ "$(sed -n 3p "$work/opened.log")" == "mailto:"*"?Subject=Scrivlet%201.0:%20Support" ]] \
    || fail "mail link: $(sed -n 3p "$work/opened.log")"

# Help menu: the home page, the mail link, a separator, About.
open_menu alt+h
xdotool key Down Down Return
about=$(wait_window '^About Scrivlet 1.0$')
focus "$about"
xdotool type --delay 20 'typed'
xdotool key Delete BackSpace ctrl+a Return
for _ in $(seq 100); do
    [[ $(count_windows '^About Scrivlet 1.0$') -eq 0 ]] && break
    sleep 0.1
done
[[ $(count_windows '^About Scrivlet 1.0$') -eq 0 ]] || fail "the About box did not close"
[[ $(opened) -eq 3 ]] || fail "the About box handed something on"

# Nothing of the document changed: closing still asks about the edit.
focus "$win"
open_menu alt+f
xdotool key x
question=$(wait_window '^Save Dialog$')
focus "$question"
xdotool key alt+n
wait_exit "$pid"
[[ "$(cat "$page")" == $'<p>saved</p>\r' ]] || fail "the saved page changed"
echo "ok"
