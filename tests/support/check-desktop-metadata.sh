#!/usr/bin/env bash
# The desktop's view of the program, as distributions and software centres read it: the licence
# (MIT, in LICENSE, the package's copyright file and the AppStream metadata), the menu entry's
# keys (English defaults with Japanese translations, the window's class) and what software centres
# ask of the AppStream metadata. Prints every fault and fails when there is one.
#
#   check-desktop-metadata.sh ROOT
set -uo pipefail
root=$1
entry=$root/resources/io.github.vellitor.Vellitor.desktop
meta=$root/resources/io.github.vellitor.Vellitor.metainfo.xml
copyright=$root/packaging/deb/copyright
failed=0
fault() {
    echo "$*" >&2
    failed=1
}

# The licence.
[ -f "$root/LICENSE" ] || fault "no LICENSE at the root"
head -n 1 "$root/LICENSE" 2>/dev/null | grep -qx 'MIT License' || fault "LICENSE is not the MIT licence"
grep -q '^Copyright (c) [0-9]* The Vellitor developers$' "$root/LICENSE" 2>/dev/null ||
    fault "LICENSE names no copyright holder"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fault "debian/copyright is not machine-readable"
# The Files paragraph names MIT, and a stand-alone paragraph holds its text.
awk '/^Files: \*$/ { files = 1 } files && /^License:/ { print; exit }' "$copyright" |
    grep -qx 'License: MIT' || fault "debian/copyright: Files: * is not under MIT"
awk 'BEGIN { RS = "" } /^License: MIT\n/ && /Permission is hereby granted/ { found = 1 }
     END { exit !found }' "$copyright" || fault "debian/copyright: no MIT licence text"
grep -q 'LicenseRef\|All rights reserved' "$copyright" "$meta" && fault "a proprietary licence is left"
grep -q '<project_license>MIT</project_license>' "$meta" || fault "AppStream: project_license is not MIT"
grep -q 'MIT' "$root/README.md" || fault "README names no licence"

# The menu entry: every name in English with its Japanese translation.
key() { sed -n "s/^$1=//p" "$entry"; }
for name in Name GenericName Comment Keywords; do
    value=$(key "$name")
    [ -n "$value" ] || fault "desktop entry: no $name"
    LC_ALL=C grep -q "^$name=.*[^ -~]" "$entry" && fault "desktop entry: $name is not English: $value"
    [ -n "$(key "$name\\[ja\\]")" ] || fault "desktop entry: no $name[ja]"
done
for word in memo note text list; do
    key Keywords | tr ';' '\n' | grep -qx "$word" || fault "desktop entry: Keywords lacks $word"
done
key 'Keywords\[ja\]' | tr ';' '\n' | grep -qx 'メモ' || fault "desktop entry: Keywords[ja] lacks メモ"
[ "$(key StartupWMClass)" = Vellitor ] || fault "desktop entry: StartupWMClass is not Vellitor"

# AppStream as software centres ask it.
grep -q '<developer_name' "$meta" && fault "AppStream: developer_name is deprecated"
grep -q '<developer id="[a-z0-9.]*">' "$meta" || fault "AppStream: no developer id"
awk '/<developer /,/<\/developer>/' "$meta" | grep -q '<name>[^<]' || fault "AppStream: no developer name"
summary=$(sed -n 's|^ *<summary>\(.*\)</summary>|\1|p' "$meta")
[ -n "$summary" ] || fault "AppStream: no summary"
[ ${#summary} -le 35 ] || fault "AppStream: summary of ${#summary} characters: $summary"
releases=$(grep -c '<release ' "$meta")
described=$(awk '/<release /,/<\/release>/' "$meta" | grep -c '<description>')
[ "$releases" -gt 0 ] && [ "$releases" -eq "$described" ] ||
    fault "AppStream: $releases releases, $described with notes"

exit $failed
