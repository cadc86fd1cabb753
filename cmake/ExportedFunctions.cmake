# SPDX-License-Identifier: MIT
# nyq_write_export_list(FILE FORMAT): writes one line per function that the public header declares
# with NYQ_API, FORMAT with @NAME@ replaced by the function's name, so that what is generated from
# it covers each later export without being edited. The file changes only when its text does.
function(nyq_write_export_list file format)
  set(header ${PROJECT_SOURCE_DIR}/include/NYQLib.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX MATCHALL "NYQ_API[ \t\r\n]+NYQ[A-Za-z0-9_]*[ \t\r\n]*\\(" declarations "${text}")
  set(lines "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^NYQ_API[ \t\r\n]+(NYQ[A-Za-z0-9_]*).*$" "\\1" NAME "${declaration}")
    string(CONFIGURE "${format}" line @ONLY)
    string(APPEND lines "${line}\n")
  endforeach()
  file(WRITE ${file}.tmp "${lines}")
  configure_file(${file}.tmp ${file} COPYONLY)
endfunction()
