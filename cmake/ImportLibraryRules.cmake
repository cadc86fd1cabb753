# SPDX-License-Identifier: MIT
# The import libraries beside the DLL, made after each link by ImportLibraries.cmake: NYQLib.lib for
# MSVC and lld-link, made with llvm-dlltool (Debian: llvm) when it is there (without it the build says
# so and leaves the file out); and, for the 32-bit DLL, MinGW's libNYQLib.dll.a with the decorated
# names, made with MinGW's dlltool. The global property NYQ_MSVC_IMPORT_LIBRARY names NYQLib.lib.
find_program(NYQ_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(nyq_dlltool_machine i386)
else()
  set(nyq_dlltool_machine i386:x86-64)
endif()
set(nyq_import_options "")
if(NYQ_LLVM_DLLTOOL)
  set(nyq_msvc_library ${CMAKE_CURRENT_BINARY_DIR}/NYQLib.lib)
  list(APPEND nyq_import_options -DDLLTOOL=${NYQ_LLVM_DLLTOOL} -DOUTPUT=${nyq_msvc_library})
  set_property(GLOBAL PROPERTY NYQ_MSVC_IMPORT_LIBRARY ${nyq_msvc_library})
else()
  message(STATUS "llvm-dlltool not found: no MSVC import library NYQLib.lib")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(NYQ_GNU_DLLTOOL NAMES ${NYQ_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
  list(APPEND nyq_import_options -DGNU_DLLTOOL=${NYQ_GNU_DLLTOOL} -DGNU_OUTPUT=$<TARGET_LINKER_FILE:NYQLib>)
endif()
if(nyq_import_options)
  # The decorations are read from the static library, so it is built first.
  add_dependencies(NYQLib nyq_static)
  add_custom_command(TARGET NYQLib POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMACHINE=${nyq_dlltool_machine} -DDEF=${CMAKE_CURRENT_SOURCE_DIR}/NYQLib.def
      -DARCHIVE=$<TARGET_FILE:nyq_static> -DNM=${CMAKE_NM} -DOUTPUT_DEF=${CMAKE_CURRENT_BINARY_DIR}/NYQLib-import.def
      ${nyq_import_options} -P ${PROJECT_SOURCE_DIR}/cmake/ImportLibraries.cmake
    COMMENT "Making the import libraries of NYQLib.dll"
    VERBATIM)
endif()
unset(nyq_dlltool_machine)
unset(nyq_import_options)
unset(nyq_msvc_library)
