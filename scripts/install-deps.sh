#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only the missing ones).
set -euo pipefail
# clang and its runtime (libFuzzer, the sanitizers) build the fuzz targets; openbox frames the
# windows of the tests that need a window manager.
packages=(cmake g++ make qt6-base-dev libgtest-dev fonts-ipafont-mincho fonts-ipafont-gothic
          qt6-translations-l10n xvfb xauth openbox desktop-file-utils clang libclang-rt-14-dev)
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
