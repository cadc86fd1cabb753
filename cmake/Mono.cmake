# SPDX-License-Identifier: MIT
# C# programs of the tests, compiled with Mono's mcs and run with mono (Debian: mono-mcs, mono-runtime).
#   nyq_add_mono_program(NAME SOURCE...): builds NAME.exe in the current binary directory (target NAME)
#   and sets NYQ_MONO_PROGRAM to its path; does nothing and leaves it empty without Mono.
# Mono resolves the library "NYQLib" as libNYQLib.so on LD_LIBRARY_PATH.
find_program(NYQ_MCS mcs)
find_program(NYQ_MONO mono)

function(nyq_add_mono_program name)
  set(NYQ_MONO_PROGRAM "" PARENT_SCOPE)
  if(NOT NYQ_MCS OR NOT NYQ_MONO)
    message(STATUS "Mono's mcs or mono not found: ${name} is not built")
    return()
  endif()
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
  add_custom_command(OUTPUT ${exe}
    COMMAND ${NYQ_MCS} -nologo -warnaserror -out:${exe} ${ARGN}
    DEPENDS ${ARGN}
    COMMENT "Compiling ${name}.exe with mcs" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${exe})
  set(NYQ_MONO_PROGRAM ${exe} PARENT_SCOPE)
endfunction()
