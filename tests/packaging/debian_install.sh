#!/usr/bin/env bash
# Installing the Debian way: cmake --install into a DESTDIR and the desktop
# entry validated; the .deb built twice by dpkg-buildpackage, in copies of
# the tree in two folders, the two compared byte for byte, its files,
# dependencies and version checked and the package and its .changes passed
# by lintian, its metainfo, manual page and program checked by appstreamcli,
# man and hardening-check; and the installed program started under Xvfb, its
# About box showing the installed readme.
# Usage: debian_install.sh BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
root="$work/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" || fail "cmake --install failed"
expected="./usr/bin/scrivlet
./usr/lib/scrivlet/readme.txt
./usr/lib/scrivlet/scrivlet
./usr/share/applications/example.varnholt.scrivlet.desktop
./usr/share/doc/scrivlet/changelog.gz
./usr/share/doc/scrivlet/copyright
./usr/share/doc/scrivlet/readme.txt
./usr/share/icons/hicolor/scalable/apps/scrivlet.svg
./usr/share/lintian/overrides/scrivlet
./usr/share/man/man1/scrivlet.1.gz
./usr/share/metainfo/example.varnholt.scrivlet.metainfo.xml"
installed=$(cd "$root" && find . ! -type d | sort)
[[ "$installed" == "$expected" ]] || fail "installed files: $installed"
[[ $(readlink "$root/usr/bin/scrivlet") == ../lib/scrivlet/scrivlet ]] || fail "the link is not relative"
[[ -x "$root/usr/bin/scrivlet" ]] || fail "the link does not reach the program"
[[ $(readlink "$root/usr/share/doc/scrivlet/readme.txt") == ../../../lib/scrivlet/readme.txt ]] \
    || fail "the readme's link is not relative"
cmp -s "$root/usr/share/doc/scrivlet/readme.txt" "$source_dir/readme.txt" || fail "the readme's link does not reach the readme"
desktop-file-validate "$root/usr/share/applications/example.varnholt.scrivlet.desktop" || fail "the desktop entry is not valid"
grep -qx 'MimeType=text/plain;' "$root/usr/share/applications/example.varnholt.scrivlet.desktop" || fail "no text/plain"
grep -qx 'Icon=scrivlet' "$root/usr/share/applications/example.varnholt.scrivlet.desktop" || fail "no icon named"
grep -qx 'Categories=Qt;Utility;TextEditor;' "$root/usr/share/applications/example.varnholt.scrivlet.desktop" || fail "categories"
# The class the program's window carries (xprop WM_CLASS), so the desktop
# ties the window to this entry.
grep -qx 'StartupWMClass=Scrivlet' "$root/usr/share/applications/example.varnholt.scrivlet.desktop" || fail "no StartupWMClass"

# The package is built apart from the build under test, which may carry the
# sanitizers and is not built with Debian's flags, from copies of the tree
# (dpkg-buildpackage builds inside the tree and leaves the .deb beside it).
# The second copy lies deeper under another name and is built later with
# another umask: Debian's builds of it must give the same bytes.
build_package() {
    local tree=$1
    mkdir -p "$tree"
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard \
        | (cd "$source_dir" && tar --null -T - -cf -) | tar -xf - -C "$tree" \
        || fail "copying the tree to $tree failed"
    (cd "$tree" && dpkg-buildpackage -us -uc -b) >"$tree.log" 2>&1 \
        || { tail -n 40 "$tree.log" >&2; fail "the package build in $tree failed"; }
}
build_package "$work/deb/scrivlet"
(umask 077 && build_package "$work/deb/again/a-longer-folder-name/src")
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb="$work/deb/scrivlet_${changelog_version}_$arch.deb"
changes="$work/deb/scrivlet_${changelog_version}_$arch.changes"
[[ -f "$deb" && -f "$changes" ]] || fail "no package: $(ls "$work/deb")"
for built in "${deb##*/}" "scrivlet-dbgsym_${changelog_version}_$arch.deb"; do
    cmp "$work/deb/$built" "$work/deb/again/a-longer-folder-name/$built" \
        || fail "two builds of $built differ"
done
debroot="$work/debroot"
dpkg-deb -x "$deb" "$debroot"
listing=$(dpkg-deb -c "$deb")
packaged=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
[[ "$packaged" == "$expected" ]] || fail "packaged files: $packaged"
[[ "$listing" == *"./usr/bin/scrivlet -> ../lib/scrivlet/scrivlet"* ]] || fail "the packaged link is not relative"
[[ "$listing" == *"./usr/share/doc/scrivlet/readme.txt -> ../../../lib/scrivlet/readme.txt"* ]] \
    || fail "the packaged readme link is not relative"
version=$(dpkg-deb -f "$deb" Version)
[[ "$version" == "$changelog_version" ]] \
    || fail "the package's version is not the changelog's"
depends=$(dpkg-deb -f "$deb" Depends)
# Every library the packaged program links comes from a package that it
# depends on.
program="$debroot/usr/lib/scrivlet/scrivlet"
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

# Every tag lintian finds, down to the pedantic and experimental ones, fails
# the test, except those the package overrides with its reasons; given the
# .changes, lintian checks it and the .buildinfo and each .deb it lists.
lintian -I -E --pedantic --fail-on error,warning,info,pedantic,experimental "$changes" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian"; }
# The metainfo's id is the reverse of the home page's domain, and the
# desktop entry's name; only the info on the example top-level domain is
# left (cid-maybe-not-rdns), which --pedantic reports but does not fail on.
appstreamcli validate --no-net --pedantic \
    "$debroot/usr/share/metainfo/example.varnholt.scrivlet.metainfo.xml" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "the metainfo is not valid"; }
grep -q '<launchable type="desktop-id">example.varnholt.scrivlet.desktop</launchable>' "$debroot/usr/share/metainfo/example.varnholt.scrivlet.metainfo.xml" \
    || fail "the metainfo does not name the desktop entry"
grep -q "<release version=\"$version\"" "$debroot/usr/share/metainfo/example.varnholt.scrivlet.metainfo.xml" \
    || fail "the metainfo has no release $version"
man_warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$debroot/usr/share/man/man1/scrivlet.1.gz" 2>&1 >/dev/null) \
    || fail "man cannot read the manual page"
[[ -z "$man_warnings" ]] || fail "the manual page: $man_warnings"
# Control-flow protection (-fcf-protection) is a hardening feature of
# dpkg-buildflags, "branch", only from dpkg 1.22 on: before that Debian's
# packages are built without it, and so is this one.
skip=(--nocfprotection)
DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening | grep -x 'Feature: branch' >/dev/null && skip=()
hardening-check "${skip[@]}" "$debroot/usr/lib/scrivlet/scrivlet" >"$work/hardening.log" 2>&1 \
    || { cat "$work/hardening.log" >&2; fail "hardening-check"; }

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
