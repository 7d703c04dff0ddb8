# Fault-injection tools. The crash writer is built with any compiler, for the crash-consistency
# test in host_tests; the libFuzzer targets only with clang and TARNVALE_FUZZ, in the sanitizer tree
# that scripts/build-sanitized.sh configures (build/sanitize, shared with the sanitized unit tests).
add_executable(host_crash_writer ${CMAKE_SOURCE_DIR}/host/tests/crash_writer.cpp)
target_compile_options(host_crash_writer PRIVATE ${TARNVALE_WARNINGS})
target_link_libraries(host_crash_writer PRIVATE tarnvale_core)
if(TARGET host_tests)
  target_compile_definitions(host_tests PRIVATE TARNVALE_CRASH_WRITER="$<TARGET_FILE:host_crash_writer>")
  add_dependencies(host_tests host_crash_writer)
endif()

option(TARNVALE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(TARNVALE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARNVALE_FUZZ needs clang (CXX=clang++)")
  endif()
  # Coverage feedback from the host's own code, not only from the fuzz entry points.
  target_compile_options(tarnvale_core PRIVATE -fsanitize=fuzzer-no-link)
  foreach(target dispatch resolve_under settings path_to_string request)
    add_executable(fuzz_${target} ${CMAKE_SOURCE_DIR}/host/fuzz/fuzz_${target}.cpp)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    # -rdynamic: the dispatcher's file-system checks must also see the calls made inside libstdc++.
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined -rdynamic)
    target_link_libraries(fuzz_${target} PRIVATE tarnvale_core ${CMAKE_DL_LIBS})
  endforeach()
endif()
