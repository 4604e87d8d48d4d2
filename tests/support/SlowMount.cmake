# The slow-mount preload library (support/SlowMount.c) that the tests and the benchmark put under
# a folder. It is loaded into programs built without the sanitizers too, so it is built without them.
include_guard(GLOBAL)
enable_language(C)
add_library(vellitor_slowmount MODULE ${PROJECT_SOURCE_DIR}/tests/support/SlowMount.c)
set_target_properties(vellitor_slowmount PROPERTIES PREFIX "" OUTPUT_NAME slowmount)
# dlsym's result is a function's address, which POSIX allows and ISO C does not: no -Wpedantic.
target_compile_options(vellitor_slowmount PRIVATE -O2 -fno-sanitize=all -Wno-pedantic)
target_link_options(vellitor_slowmount PRIVATE -fno-sanitize=all)
target_link_libraries(vellitor_slowmount PRIVATE ${CMAKE_DL_LIBS})
