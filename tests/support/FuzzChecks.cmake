# The property checks of tests/support/FuzzChecks.h, named once for the unit tests and the fuzz
# build (fuzz/CMakeLists.txt), paths from this folder.
set(VELLITOR_FUZZ_CHECKS
  ${CMAKE_CURRENT_LIST_DIR}/FuzzChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzChecksIni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzChecksMemo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzChecksNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FuzzChecksText.cpp
)
