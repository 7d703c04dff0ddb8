# Fault-injection tools. The crash writer is built with any compiler, for the crash-consistency
# test in host_tests; the libFuzzer targets only with clang and TARNVALE_FUZZ (scripts/run-fuzz.sh
# configures a tree of their own).
add_executable(host_crash_writer ${CMAKE_SOURCE_DIR}/host/tests/crash_writer.cpp)
target_compile_options(host_crash_writer PRIVATE ${TARNVALE_WARNINGS})
target_link_libraries(host_crash_writer PRIVATE tarnvale_core)
if(TARGET host_tests)
  target_compile_definitions(host_tests PRIVATE TARNVALE_CRASH_WRITER="$<TARGET_FILE:host_crash_writer>")
  add_dependencies(host_tests host_crash_writer)
endif()
