# NYQLib.lib beside the DLL: the import library for MSVC and lld-link (MinGW links libNYQLib.dll.a or
# the DLL itself). Made with llvm-dlltool (Debian: llvm) when it is there; without it the build says so
# and leaves the file out.
find_program(NYQ_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT NYQ_LLVM_DLLTOOL)
  message(STATUS "llvm-dlltool not found: no MSVC import library NYQLib.lib")
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(nyq_dlltool_machine i386)
else()
  set(nyq_dlltool_machine i386:x86-64)
endif()
set(NYQ_MSVC_IMPORT_LIBRARY ${CMAKE_CURRENT_BINARY_DIR}/NYQLib.lib)
add_custom_command(OUTPUT ${NYQ_MSVC_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -DDLLTOOL=${NYQ_LLVM_DLLTOOL} -DNM=${CMAKE_NM} -DMACHINE=${nyq_dlltool_machine}
    -DDEF=${CMAKE_CURRENT_SOURCE_DIR}/NYQLib.def -DARCHIVE=$<TARGET_FILE:nyq_static>
    -DOUTPUT_DEF=${CMAKE_CURRENT_BINARY_DIR}/NYQLib-msvc.def -DOUTPUT=${NYQ_MSVC_IMPORT_LIBRARY}
    -P ${PROJECT_SOURCE_DIR}/cmake/MsvcImportLibrary.cmake
  DEPENDS nyq_static ${CMAKE_CURRENT_SOURCE_DIR}/NYQLib.def ${PROJECT_SOURCE_DIR}/cmake/MsvcImportLibrary.cmake
  COMMENT "Making the MSVC import library NYQLib.lib"
  VERBATIM)
add_custom_target(nyq_msvc_import_library ALL DEPENDS ${NYQ_MSVC_IMPORT_LIBRARY})
unset(nyq_dlltool_machine)
