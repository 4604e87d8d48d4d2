#!/usr/bin/env bash
# Builds the Debian package build-deb/vellitor_<version>_amd64.deb: a Release build of its own in
# build-deb/ (BUILD_DIR chooses another) with Debian's build flags, installed under /usr and packed
# by CPack, its dependencies computed from the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=${BUILD_DIR:-build-deb}
# The flags a Debian package build uses, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVELLITOR_TESTS=OFF -DVELLITOR_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_STRIP="$PWD/packaging/deb/strip" >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/vellitor_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/vellitor_*_amd64.deb
