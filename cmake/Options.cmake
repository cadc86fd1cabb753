# SPDX-License-Identifier: MIT
# Built on its own, the project builds and tests everything; taken in by another project
# (add_subdirectory, FetchContent), it builds the library only, unless the options ask for more.
if(CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  set(NYQ_TOP_LEVEL ON)
else()
  set(NYQ_TOP_LEVEL OFF)
endif()
option(NYQ_BUILD_TESTS "Build the test suite" ${NYQ_TOP_LEVEL})
option(NYQ_BUILD_TOOLS "Build the nyqctl command-line host" ${NYQ_TOP_LEVEL})
option(NYQ_BUILD_BENCHMARKS "Build the benchmarks under bench/" OFF)
option(NYQ_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
option(NYQ_INSTALL "Make the install rules and the release archives" ${NYQ_TOP_LEVEL})
set(NYQ_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (e.g. address,undefined or thread)")

if(NYQ_BUILD_FUZZERS AND NOT NYQ_SANITIZE)
  # The coverage hooks that fuzzer-no-link puts into every object are defined by a sanitizer runtime
  # (or libFuzzer, which only the fuzz targets link): without one, the shared library, the tests and the
  # tools of a fuzz build would not link. The fuzz targets run under these two sanitizers anyway.
  set(NYQ_SANITIZE "address,undefined")
  message(STATUS "Fuzz build: everything built with -fsanitize=${NYQ_SANITIZE}")
endif()

if(NYQ_SANITIZE)
  add_compile_options(-fsanitize=${NYQ_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${NYQ_SANITIZE})
endif()

# A C program linked against the instrumented library needs the sanitizers' C++ runtime too (the
# library's vptr checks call into it), which clang's C driver leaves out: in a sanitizer build such a
# program links with the C++ driver. A plain build keeps the C driver, so that it shows a C host links.
function(nyq_link_as_c_host target)
  if(NYQ_SANITIZE)
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  endif()
endfunction()

if(NYQ_BUILD_FUZZERS)
  # Coverage instrumentation for everything the fuzzers reach, not only their own files.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
