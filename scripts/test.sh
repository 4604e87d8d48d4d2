#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. BUILD_DIR and BUILD_TYPE choose the build
# (build/, Release); arguments go to CMake, e.g. -DVELLITOR_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
cd "${BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
