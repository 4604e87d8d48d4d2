# Install-time script: the desktop entry with the installed program's absolute path, so that it
# works for any prefix, also one that is not on PATH. The icon is named for the icon theme where
# the prefix's icons are in its search path (/usr, /usr/local), so the desktop takes the size it
# needs; elsewhere it is the scalable icon's absolute path.
# Expects VELLITOR_DESKTOP_SOURCE, VELLITOR_STAGING_DIR, VELLITOR_BINDIR and VELLITOR_DATADIR.

# A desktop entry's Exec value: quoted when it needs to be, with the escapes of both the Exec
# quoting and the string type.
function(DesktopExecValue path out)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

set(program "${CMAKE_INSTALL_PREFIX}/${VELLITOR_BINDIR}/vellitor")
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$" AND VELLITOR_DATADIR STREQUAL "share")
  set(icon "vellitor")
else()
  set(icon "${CMAKE_INSTALL_PREFIX}/${VELLITOR_DATADIR}/icons/hicolor/scalable/apps/vellitor.svg")
endif()
DesktopExecValue("${program}" exec)
string(REPLACE "\\" "\\\\" tryexec "${program}")
string(REPLACE "\\" "\\\\" icon "${icon}")

# The source entry names both by their plain names; each such line gets its installed value.
function(SetEntryValue entryVar line value)
  string(FIND "${${entryVar}}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${VELLITOR_DESKTOP_SOURCE} has no line ${line}")
  endif()
  string(REGEX MATCH "^[A-Za-z]+=" key "${line}")
  string(REPLACE "\n${line}\n" "\n${key}${value}\n" result "${${entryVar}}")
  set(${entryVar} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${VELLITOR_DESKTOP_SOURCE}" entry)
SetEntryValue(entry "Exec=vellitor" "${exec}")
SetEntryValue(entry "TryExec=vellitor" "${tryexec}")
SetEntryValue(entry "Icon=vellitor" "${icon}")
get_filename_component(entryName "${VELLITOR_DESKTOP_SOURCE}" NAME)
file(WRITE "${VELLITOR_STAGING_DIR}/${entryName}" "${entry}")
file(INSTALL "${VELLITOR_STAGING_DIR}/${entryName}"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELLITOR_DATADIR}/applications")
