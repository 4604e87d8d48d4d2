#!/usr/bin/env bash
# Checks a built package (default: the one scripts/package.sh made): lintian finds no error and no
# warning, it depends on what opens a memo and recommends a text editor, the menu entry, the
# AppStream metadata and the manual pages it holds pass their own validators, and its dependencies
# (the ring library among them) and licence are what the package promises.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build-deb/vellitor_*_amd64.deb)}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo "== lintian $deb"
lintian --fail-on error,warning --display-level ">=pedantic" "$deb"
dpkg-deb -x "$deb" "$dir"
echo "== what opens a memo"
# Where no editor was chosen the program looks for a text editor, else uses xdg-open.
dpkg-deb -f "$deb" Depends | grep -qw xdg-utils || { echo "Depends lacks xdg-utils" >&2; exit 1; }
dpkg-deb -f "$deb" Recommends | grep -qE '(^|, )mousepad \|' ||
    { echo "Recommends names no text editor" >&2; exit 1; }
echo "xdg-utils depended on, a text editor recommended"
echo "== desktop-file-validate"
desktop-file-validate "$dir"/usr/share/applications/*.desktop
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$dir"/usr/share/metainfo/*.metainfo.xml
echo "== dependencies and licence"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
# The X11 session needs no Wayland platform: it is recommended, not required.
if echo "$depends" | grep -q 'qt6-wayland'; then
    echo "Depends holds qt6-wayland: $depends" >&2
    exit 1
fi
# The rings that read many files at once come from the library's own package.
echo "$depends" | grep -qw 'liburing2' || { echo "Depends lacks liburing2: $depends" >&2; exit 1; }
echo "$recommends" | grep -q 'qt6-wayland' || { echo "Recommends lacks qt6-wayland" >&2; exit 1; }
grep -qx 'License: MIT' "$dir"/usr/share/doc/vellitor/copyright ||
    { echo "the copyright file names no MIT licence" >&2; exit 1; }
echo "Depends: $depends"
echo "Recommends: $recommends"
echo "== man -l"
for page in "$dir"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man -l -Tutf8 "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: $warnings" >&2
        exit 1
    fi
    echo "$(basename "$page"): no warnings"
done
echo "package checked"
