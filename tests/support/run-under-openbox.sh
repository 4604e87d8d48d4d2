#!/usr/bin/env bash
# Runs a test program on an X server of its own with a window manager (openbox), for the tests
# that need real window frames. Arguments: the program and its arguments. Openbox starts the
# program once it manages the screen, and ends when the program has ended.
set -euo pipefail
# No desktop bus: on an X server Qt would have D-Bus start one, which the tests don't use and whose
# reader thread Qt leaves behind at exit (a leak under LeakSanitizer).
export DBUS_SESSION_BUS_ADDRESS=disabled:
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/inside" <<INSIDE
#!/usr/bin/env bash
cd $(printf '%q' "$PWD")
QT_QPA_PLATFORM=xcb $(printf '%q ' "$@")
echo \$? >"$dir/rc"
openbox --exit
INSIDE
chmod +x "$dir/inside"
xvfb-run -a -s "-screen 0 1024x768x24" openbox --startup "$dir/inside"
[ -f "$dir/rc" ] || { echo "the window manager did not start the tests" >&2; exit 1; }
exit "$(cat "$dir/rc")"
