#!/usr/bin/env bash
# Runs a test program as a client of a Wayland compositor of its own (weston without any output
# device). Arguments: the program and its arguments. Exit status 77 (the test is skipped) where
# weston is not installed.
set -euo pipefail
if ! command -v weston >/dev/null; then
    echo "weston is not installed: the Wayland tests are skipped" >&2
    exit 77
fi
# No desktop bus, as on the X server of the window-manager tests.
export DBUS_SESSION_BUS_ADDRESS=disabled:
dir=$(mktemp -d) # mode 0700, as a runtime folder must be
export XDG_RUNTIME_DIR=$dir
weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 >"$dir/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
    [ -S "$dir/wayland-test" ] && break
    sleep 0.1
done
if [ ! -S "$dir/wayland-test" ]; then
    echo "weston did not start:" >&2
    cat "$dir/weston.log" >&2
    exit 1
fi
# Under LeakSanitizer, the leaks of Qt's Wayland client are left out of the report; they are told
# by their callers, which only a full unwinding finds in system libraries.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/wayland-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland "$@"
