#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing, or
# with --bench, benchmarking) Scrivlet needs, leaving alone those already present.
set -euo pipefail

# fonts-symbola has the control pictures that printing shows for control
# characters, which the Liberation faces lack.
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libqscintilla2-qt6-dev libxcb1-dev qt6-svg-dev fonts-liberation fonts-symbola)
# libuchardet-dev names the code page of files that are not UTF-8.
packages+=(libuchardet-dev)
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
