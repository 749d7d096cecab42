#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own: in a build folder
# of its own, with the compiler and linker flags of dpkg-buildflags and every
# hardening feature it has (fortify, stack protector, relro and bindnow,
# PIE), then the .deb with CPack, which it leaves in that folder.
# Usage: packaging/build-deb.sh [BUILD_DIR]   (default: build/deb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/deb}")
# dpkg-buildflags maps the folder it runs in to "." in the debug information.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake takes CXXFLAGS and LDFLAGS from the environment only when it first
# makes a build folder, and CPPFLAGS never: they are given here on every run,
# CPPFLAGS with the compiler's flags as debhelper passes them. The program is
# C++ only, so CFLAGS has nothing to build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
      -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
      -DSCRIVLET_SANITIZE=OFF -DSCRIVLET_TESTS=OFF -DSCRIVLET_BENCH=OFF >/dev/null
cmake --build "$build"
cd "$build"
cpack -G DEB
