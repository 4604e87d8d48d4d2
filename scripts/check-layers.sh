#!/usr/bin/env bash
# The layer rules of the source tree. Prints every offending line and fails when there is one.
#
#   scripts/check-layers.sh ROOT FILES
#
# ROOT is the source tree; FILES is the list CMake writes at configuration (<build>/layer-files.txt),
# one "KIND PATH" a line: core (built without Qt), gui, test, help. The rules:
# - src/platform/ includes nothing from another folder of src/, and no file of src/ outside src/app/
#   includes the window's header app/MainForm.h; the untyped path functions of
#   platform/DosPathText.h stay inside src/platform/;
# - no POSIX header outside src/platform/ in src/ (tests and the benchmark may use POSIX), and no
#   errno there: below the window, failures travel as results;
# - no core file includes a Qt header or a GUI file;
# - no file(GLOB in the build: every source, test and help page is named, and each of them is;
# - no comment names the language or toolkit of an older design: the code says its own rules.
set -uo pipefail
shopt -s lastpipe # report runs in this shell, where it can set failed

if [ $# -ne 2 ]; then
    sed -n '4p' "$0" >&2
    exit 2
fi
root=$(cd "$1" && pwd)
files=$2
cd "$root" || exit 2

failed=0
report() { # rule, then offending lines on stdin
    local rule=$1 line
    while IFS= read -r line; do
        echo "$rule: $line"
        failed=1
    done
}

# Paths of one kind, relative to the root.
of_kind() {
    sed -n "s|^$1 $root/||p" "$files" | sort -u
}

find src/platform -name '*.cpp' -o -name '*.h' | sort |
    xargs -r grep -nH -E '#include[[:space:]]*"' | grep -vE '#include[[:space:]]*"platform/' |
    report "src/platform includes another folder"
find src -name '*.cpp' -o -name '*.h' | grep -v '^src/app/' | sort |
    xargs -r grep -nH -E '#include[[:space:]]*"app/MainForm\.h"' |
    report "the window's header outside src/app"
find src tests bench fuzz -name '*.cpp' -o -name '*.h' | grep -v '^src/platform/' | sort |
    xargs -r grep -nH -E '#include[[:space:]]*"platform/DosPathText\.h"' |
    report "untyped paths outside src/platform"

posix='unistd|fcntl|dirent|poll|spawn|pwd|grp|termios|pthread|semaphore|sched|dlfcn|glob|fnmatch|wordexp|iconv|langinfo|libgen|utime|syslog|netdb|sys/[^>]*|linux/[^>]*|netinet/[^>]*|arpa/[^>]*'
outside=$(find src -name '*.cpp' -o -name '*.h' | grep -v '^src/platform/' | sort)
echo "$outside" | xargs -r grep -nH -E "#include[[:space:]]*<($posix)(\.h)?>" |
    report "POSIX header outside src/platform"
echo "$outside" | xargs -r grep -nH -E '\berrno\b' | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' |
    report "errno outside src/platform"

core=$(of_kind core | grep '^src/')
gui=$(of_kind gui | grep '^src/')
echo "$core" | xargs -r grep -nH -E '#include[[:space:]]*<Q' |
    report "Qt include in a core file"
for header in $(echo "$gui" | grep '\.h$'); do
    echo "$core" | xargs -r grep -nH -F "#include \"${header#src/}\""
done | report "core file includes a GUI file"

find . \( -path ./.git -o -path './build*' \) -prune -o \
    \( -name CMakeLists.txt -o -name '*.cmake' \) -print | sed 's|^\./||' | sort |
    xargs -r grep -nH -iE 'file[[:space:]]*\([[:space:]]*GLOB' |
    report "file(GLOB in the build"

find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort |
    xargs -r grep -nH -iE '\b(Delphi|Borland|VCL|Object Pascal|C\+\+ ?Builder)\b' |
    report "an older design's language named"

unlisted() { # kind, then the files that must be of it on stdin
    comm -23 <(sort -u) <(of_kind "$1")
}
find src -name '*.cpp' -o -name '*.h' | unlisted core | unlisted gui | sed 's|$|: in no library|' |
    report "unlisted source"
find tests -name '*.cpp' | unlisted test | sed 's|$|: in no test program|' |
    report "unlisted test"
find docs/help/vellitor-help -type f | unlisted help | sed 's|$|: not copied with the help|' |
    report "unlisted help page"

exit $failed
