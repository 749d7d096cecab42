#!/usr/bin/env bash
# Installing the Debian way: cmake --install into a DESTDIR, the desktop
# entry validated, the .deb built and its files and dependencies checked,
# and the installed program started under Xvfb, its About box showing the
# installed readme.
# Usage: debian_install.sh BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
build=$1
root="$work/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" || fail "cmake --install failed"
expected="./usr/bin/scrivlet
./usr/lib/scrivlet/readme.txt
./usr/lib/scrivlet/scrivlet
./usr/share/applications/scrivlet.desktop
./usr/share/icons/hicolor/scalable/apps/scrivlet.svg"
installed=$(cd "$root" && find . ! -type d | sort)
[[ "$installed" == "$expected" ]] || fail "installed files: $installed"
[[ $(readlink "$root/usr/bin/scrivlet") == ../lib/scrivlet/scrivlet ]] || fail "the link is not relative"
[[ -x "$root/usr/bin/scrivlet" ]] || fail "the link does not reach the program"
desktop-file-validate "$root/usr/share/applications/scrivlet.desktop" || fail "the desktop entry is not valid"
grep -qx 'MimeType=text/plain;' "$root/usr/share/applications/scrivlet.desktop" || fail "no text/plain"
grep -qx 'Icon=scrivlet' "$root/usr/share/applications/scrivlet.desktop" || fail "no icon named"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work/pkg"/scrivlet_*.deb)
listing=$(dpkg-deb -c "$deb")
packaged=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
[[ "$packaged" == "$expected" ]] || fail "packaged files: $packaged"
[[ "$listing" == *"./usr/bin/scrivlet -> ../lib/scrivlet/scrivlet"* ]] || fail "the packaged link is not relative"
depends=$(dpkg-deb -f "$deb" Depends)
# Every library the program links comes from a package that it depends on.
program="$root/usr/lib/scrivlet/scrivlet"
links=$(ldd "$program")
for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}'); do
    path=$(awk -v s="$soname" '$1 == s {print $3}' <<<"$links")
    # dpkg knows a library by one of its two paths on a merged /usr.
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null || true)
    package=$(head -n 1 <<<"$owner" | cut -d: -f1)
    [[ -n "$package" ]] || fail "no package holds $soname"
    [[ ", $depends" == *", $package "* || ", $depends," == *", $package,"* ]] \
        || fail "$package ($soname) missing from Depends: $depends"
done
[[ "$depends" == *libqscintilla2-qt6* && "$depends" == *libqt6widgets6* && "$depends" == *libqt6svg6* ]] \
    || fail "Depends: $depends"

# The installed program, through its link, reads the readme beside it.
start_x
start_program "$work/scrivlet.log" '^Scrivlet - Untitled$' "$root/usr/bin/scrivlet"
focus "$win"
open_menu alt+h
xdotool key Down Down Return
about=$(wait_window '^About Scrivlet 1.0$')
focus "$about"
read -r ax ay < <(xwininfo -id "$about" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
# The readme box lies at 120,960 twips, 6495 by 3015; 15 twips a pixel.
# A drag over it selects its text, which becomes the primary selection.
xdotool mousemove $((ax + 8 + 2)) $((ay + 64 + 2)) mousedown 1
xdotool mousemove $((ax + 8 + 200)) $((ay + 64 + 60))
xdotool mousemove $((ax + 8 + 420)) $((ay + 64 + 190)) mouseup 1
sleep 0.5
shown=$(xclip -o -selection primary 2>/dev/null | tr -d '\r' || true)
first=$(head -n 1 "$root/usr/lib/scrivlet/readme.txt" | tr -d '\r')
[[ -n "$first" && "$shown" == "$first"* ]] || fail "the About box shows '$(head -c 80 <<<"$shown")'"
readme=$(tr -d '\r' <"$root/usr/lib/scrivlet/readme.txt")
[[ "$readme" == *"$shown"* ]] || fail "the About box shows text that is not the installed readme"
xdotool key Return
for _ in $(seq 100); do
    [[ $(count_windows '^About Scrivlet 1.0$') -eq 0 ]] && break
    sleep 0.1
done
focus "$win"
open_menu alt+f
xdotool key x
wait_exit "$pid"
echo "ok"
