#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing, or
# with --bench, benchmarking) Scrivlet needs, leaving alone those already present.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

# What building needs is the Build-Depends of debian/control, one list for
# the package and for this script, less debhelper (only the packaging test
# builds the .deb), with build-essential, which a package build always has.
mapfile -t build_depends < <(awk '
    /^Build-Depends:/ { field = 1; sub(/^Build-Depends:/, ""); print; next }
    field && /^[ \t]/ { print; next }
    { field = 0 }' "$root/debian/control" | tr ',' '\n' | sed 's/([^)]*)//; s/^[[:space:]]*//; s/[[:space:]]*$//' |
    grep -v -e '^$' -e '^debhelper')
[[ ${#build_depends[@]} -gt 0 ]] || { echo "deps.sh: no Build-Depends in debian/control" >&2; exit 1; }
# fonts-symbola has the control pictures that printing shows for control
# characters, which the Liberation faces lack.
packages=(build-essential "${build_depends[@]}" fonts-liberation fonts-symbola)
# The idle-window benchmark runs the program under a private X server.
if [[ "${1:-}" == "--test" || "${1:-}" == "--bench" ]]; then
    packages+=(xvfb xauth xdotool x11-utils openbox)
fi
# The packaging test checks the .deb with lintian, its metainfo with
# appstreamcli, its program with hardening-check (devscripts, which reads the
# program with binutils) and its manual page with man. clang-format checks
# the layout of the source before the tests. dpkg-buildpackage (dpkg-dev)
# builds the .deb through debhelper's rules.
if [[ "${1:-}" == "--test" ]]; then
    packages+=(xvfb xauth xdotool x11-utils util-linux openbox icewm xclip cups printer-driver-cups-pdf poppler-utils
              python3 desktop-file-utils python3-pyatspi at-spi2-core dbus-daemon dbus-bin imagemagick
              lintian appstream devscripts binutils man-db clang-format debhelper dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time holds the lock for a while.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
