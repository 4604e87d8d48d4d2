#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only the missing ones).
set -euo pipefail
# clang and its runtime (libFuzzer, the sanitizers) build the fuzz targets; openbox frames the
# windows of the tests that need a window manager, weston is the compositor of the Wayland tests;
# rsvg-convert renders the icons; dpkg-dev computes the package's dependencies, lintian,
# appstreamcli, desktop-file-validate and man check the package; sshfs and openssh-server give
# the tests a real FUSE mount of a network file system; x11-utils's xmessage is another program
# to switch to and its xprop reads the window's class and icons; libcups2-dev lets printing read
# the print system's answer, cups, cups-client and printer-driver-cups-pdf are the print system
# the printing tests start, poppler-utils reads the PDFs they print; liburing-dev gives the rings
# that read many files at once; ripgrep is the benchmark's peer for the find in memos; xdotool
# finds the program's window and presses its Alt+F4 in the test of the end on a stuck mount.
packages=(cmake g++ make qt6-base-dev libgtest-dev fonts-ipafont-mincho fonts-ipafont-gothic
          qt6-translations-l10n qt6-wayland xvfb xauth openbox weston desktop-file-utils clang
          libclang-rt-14-dev librsvg2-bin dpkg-dev lintian appstream man-db groff-base
          sshfs openssh-server x11-utils
          libcups2-dev cups cups-client printer-driver-cups-pdf poppler-utils liburing-dev
          ripgrep xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
