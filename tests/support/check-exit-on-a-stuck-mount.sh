#!/usr/bin/env bash
# The program's end does not wait for a worker stuck in a call on a mount that stopped answering:
# the window is started on a folder whose every call takes two minutes (the slow-mount preload),
# its close box pressed (through the window manager) while the first listing's worker is in such
# a call; the program must end within a bound far below the call, with status 0 and its settings
# saved. Run inside an X server with openbox (run-under-openbox.sh). Arguments: the program and
# the preload. Exit status 77 (skipped) without xdotool.
set -euo pipefail
program=$1
preload=$2
command -v xdotool >/dev/null || { echo "xdotool is missing" >&2; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin" "$dir/home" "$dir/slow"
cp "$program" "$dir/bin/vellitor" # its settings go beside it
for i in 1 2 3; do echo "memo $i" >"$dir/slow/f$i.txt"; done
cd "$dir/slow"
HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache XDG_RUNTIME_DIR= \
  LD_PRELOAD=$preload SLOWMOUNT_DIR=$dir/slow SLOWMOUNT_US=120000000 \
  "$dir/bin/vellitor" 2>"$dir/stderr" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
[ -n "$window" ] || { echo "no window appeared" >&2; kill -9 "$pid"; exit 1; }
sleep 1 # the listing's worker is in its first call by now, which takes two minutes
# Openbox gives a new window the focus; its Alt+F4 asks the window to close, as the close box does.
xdotool key alt+F4
start=$SECONDS
while kill -0 "$pid" 2>/dev/null && ((SECONDS - start < 60)); do sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running $((SECONDS - start)) s after the close" >&2
  kill -9 "$pid"
  exit 1
fi
status=0
wait "$pid" || status=$?
echo "ended with status $status $((SECONDS - start)) s after the close"
[ "$status" -eq 0 ] || { cat "$dir/stderr" >&2; exit 1; }
[ -f "$dir/bin/vellitor.INI" ] || { echo "the settings were not saved" >&2; exit 1; }
