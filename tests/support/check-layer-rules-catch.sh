#!/usr/bin/env bash
# The layer rules catch what they are for: on a copy of the tree, one planted include that closes a
# folder circle, and then one that runs against the layer order without a circle, each make
# scripts/check-layers.sh fail naming the planted line; the copy as it is passes.
#
#   check-layer-rules-catch.sh ROOT FILES
set -uo pipefail
if [ $# -ne 2 ]; then
    sed -n '6p' "$0" >&2
    exit 2
fi
root=$(cd "$1" && pwd)
files=$2
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# Plants INCLUDE after the first line of FILE in a fresh copy, then checks that each RULE names that
# line and that no other rule is broken.
check() { # file, include (or "" for none), rules expected
    local file=$1 include=$2 rule output status
    shift 2
    rm -rf "${copy:?}"/tree
    mkdir "$copy/tree"
    (cd "$root" && tar --exclude=./.git --exclude='./build*' -cf - .) | tar -C "$copy/tree" -xf -
    sed "s| $root/| $copy/tree/|" "$files" >"$copy/files.txt"
    [ -z "$include" ] || sed -i "1a #include \"$include\"" "$copy/tree/$file"
    output=$("$copy/tree/scripts/check-layers.sh" "$copy/tree" "$copy/files.txt")
    status=$?
    echo "--- ${include:-the copy as it is}${include:+ in $file}: exit $status"
    echo "$output"
    if [ -z "$include" ]; then
        [ "$status" -eq 0 ] || fail "the unchanged copy breaks the rules"
        return
    fi
    [ "$status" -ne 0 ] || fail "$file including $include passed"
    for rule in "$@"; do
        echo "$output" | grep -qF "$rule: $file:2:#include \"$include\"" ||
            fail "no \"$rule\" naming $file:2"
    done
    echo "$output" | grep -vE "^($(IFS='|'; echo "$*")): " | grep -q . &&
        fail "a rule other than $* broken"
}

check "" ""
# The GUI services' folder including a feature's window, which includes it back.
check src/gui/WaitCursor.cpp commands/FileCommands.h "folder circle" "include against the layer order"
# A core feature including a later one that does not lead back to it: no circle.
check src/settings/NarrowDigits.cpp memo/WrittenChars.h "include against the layer order"
exit $failed
