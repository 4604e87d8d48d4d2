#!/usr/bin/env bash
# Checks the manual pages against the programs: each renders without a warning, bears the version
# the program reports, and names every option and environment variable its --help names.
# Arguments: the folder of the pages, the program, the lister.
set -uo pipefail
pages=$1
shift
failed=0
fail() {
    echo "$*" >&2
    failed=1
}
for program in "$@"; do
    name=$(basename "$program")
    page=$pages/$name.1
    warnings=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
    warnings=$(MANWIDTH=80 man -l -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: man warns: $warnings"
    text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
    # The page's source field names the package and its version, which the program reports.
    version=$("$program" --version) || fail "$name --version failed"
    grep -q "^\.TH [^ ]* 1 [^ ]* \"vellitor ${version##* }\"" "$page" ||
        fail "$page: not of version ${version##* }"
    help=$("$program" --help) || fail "$name --help failed"
    # Options are the words starting with '-' at the start of the help's option lines.
    options=$(grep -oE '^  +-[-a-z]*(, --?[-a-z]+)?' <<<"$help" | grep -oE -- '--?[-a-z]*')
    variables=$(grep -oE '\b[A-Z][A-Z_]+_[A-Z]+\b' <<<"$help" | sort -u)
    for word in $options $variables; do
        grep -qF -e "$word" <<<"$text" || fail "$page: no $word, which $name --help names"
    done
done
[ $failed -eq 0 ] && echo "manual pages checked: $*"
exit $failed
