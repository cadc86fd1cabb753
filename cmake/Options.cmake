option(NYQ_BUILD_TESTS "Build the test suite" ON)
option(NYQ_BUILD_TOOLS "Build the nyqctl command-line host" ON)
option(NYQ_BUILD_BENCHMARKS "Build the benchmarks under bench/" OFF)
option(NYQ_BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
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

if(NYQ_BUILD_FUZZERS)
  # Coverage instrumentation for everything the fuzzers reach, not only their own files.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
