# SPDX-License-Identifier: MIT
# C# assemblies of the .NET binding and of the tests, compiled with Mono's mcs and run with mono
# (Debian: mono-mcs, mono-runtime). Both functions do nothing without Mono and leave their result
# variable empty.
#   nyq_add_mono_library(NAME SOURCE...): builds NAME.dll with its XML documentation NAME.xml in the
#     current binary directory (target NAME); a public member without a documentation comment fails
#     the build. Sets NYQ_MONO_LIBRARY to the .dll's path.
#   nyq_add_mono_program(NAME SOURCE... [REFERENCES TARGET...]): builds NAME.exe in the current binary
#     directory (target NAME), referencing the libraries that nyq_add_mono_library made as TARGET.
#     Sets NYQ_MONO_PROGRAM to its path. Running it needs MONO_PATH to hold the referenced libraries'
#     directories.
# Mono resolves the native library "NYQLib" as libNYQLib.so on LD_LIBRARY_PATH.
find_program(NYQ_MCS mcs)
find_program(NYQ_MONO mono)

# Clears the caller's result variable and, without Mono, returns from the calling function.
macro(nyq_mono_or_return name result)
  set(${result} "" PARENT_SCOPE)
  if(NOT NYQ_MCS OR NOT NYQ_MONO)
    message(STATUS "Mono's mcs or mono not found: ${name} is not built")
    return()
  endif()
endmacro()

function(nyq_add_mono_library name)
  nyq_mono_or_return(${name} NYQ_MONO_LIBRARY)
  set(dll ${CMAKE_CURRENT_BINARY_DIR}/${name}.dll)
  add_custom_command(OUTPUT ${dll} ${CMAKE_CURRENT_BINARY_DIR}/${name}.xml
    COMMAND ${NYQ_MCS} -nologo -warnaserror -target:library -doc:${CMAKE_CURRENT_BINARY_DIR}/${name}.xml
      -out:${dll} ${ARGN}
    DEPENDS ${ARGN}
    COMMENT "Compiling ${name}.dll with mcs" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${dll})
  set_target_properties(${name} PROPERTIES NYQ_MONO_ASSEMBLY ${dll})
  set(NYQ_MONO_LIBRARY ${dll} PARENT_SCOPE)
endfunction()

function(nyq_add_mono_program name)
  nyq_mono_or_return(${name} NYQ_MONO_PROGRAM)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "REFERENCES")
  set(references "")
  set(assemblies "")
  foreach(library IN LISTS arg_REFERENCES)
    get_target_property(assembly ${library} NYQ_MONO_ASSEMBLY)
    list(APPEND references -r:${assembly})
    list(APPEND assemblies ${assembly})
  endforeach()
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
  add_custom_command(OUTPUT ${exe}
    COMMAND ${NYQ_MCS} -nologo -warnaserror ${references} -out:${exe} ${arg_UNPARSED_ARGUMENTS}
    DEPENDS ${arg_UNPARSED_ARGUMENTS} ${assemblies}
    COMMENT "Compiling ${name}.exe with mcs" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${exe})
  if(arg_REFERENCES)
    add_dependencies(${name} ${arg_REFERENCES})
  endif()
  set(NYQ_MONO_PROGRAM ${exe} PARENT_SCOPE)
endfunction()
