# SPDX-License-Identifier: MIT
# Makes the import libraries of NYQLib.dll that callers link against, run after the DLL is linked as
#
#   cmake -DMACHINE=i386|i386:x86-64 -DDEF=src/NYQLib.def -DARCHIVE=libNYQLib.a -DNM=nm
#         -DOUTPUT_DEF=NYQLib-import.def [-DDLLTOOL=llvm-dlltool -DOUTPUT=NYQLib.lib]
#         [-DGNU_DLLTOOL=i686-w64-mingw32-dlltool -DGNU_OUTPUT=libNYQLib.dll.a] -P ImportLibraries.cmake
#
# A 32-bit caller's objects ask for the decorated __stdcall names (_NYQOpen@16), while the DLL exports
# the plain ones (NYQOpen). Each import library therefore lists every function under its decorated
# name and, through dlltool's --kill-at, imports it under the plain name; the decorations are read from
# the library's own objects (ARCHIVE), so they always match the compiled signatures. NYQLib.lib, in the
# short format that MSVC's link.exe and lld-link take, comes from llvm-dlltool; MinGW's
# libNYQLib.dll.a from GNU dlltool, replacing the one the linker wrote, whose undecorated symbols a
# 32-bit MinGW caller cannot resolve. The 64-bit DLL has one convention without decoration, and the
# .def serves as it stands.
foreach(variable MACHINE DEF ARCHIVE NM OUTPUT_DEF)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ImportLibraries.cmake needs -D${variable}=...")
  endif()
endforeach()

file(STRINGS ${DEF} def_lines)
set(names "")
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
  string(REGEX REPLACE ";.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    list(APPEND names ${line})
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${DEF} names no export")
endif()

set(exports "")
if(MACHINE STREQUAL "i386")
  execute_process(COMMAND ${NM} --defined-only ${ARCHIVE} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${ARCHIVE}")
  endif()
  foreach(name IN LISTS names)
    if(NOT symbols MATCHES " T _${name}@([0-9]+)")
      message(FATAL_ERROR "${ARCHIVE} defines no __stdcall function _${name}@N for the export ${name}")
    endif()
    string(APPEND exports "    ${name}@${CMAKE_MATCH_1}\n")
  endforeach()
  set(kill_at -k)
else()
  foreach(name IN LISTS names)
    string(APPEND exports "    ${name}\n")
  endforeach()
  set(kill_at "")
endif()
file(WRITE ${OUTPUT_DEF} "; Generated from ${DEF}: the import names of NYQLib.dll.\nLIBRARY NYQLib.dll\nEXPORTS\n${exports}")

if(DEFINED DLLTOOL)
  execute_process(COMMAND ${DLLTOOL} -m ${MACHINE} ${kill_at} -d ${OUTPUT_DEF} -l ${OUTPUT} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
  endif()
endif()
if(DEFINED GNU_DLLTOOL)
  execute_process(COMMAND ${GNU_DLLTOOL} ${kill_at} -d ${OUTPUT_DEF} -D NYQLib.dll -l ${GNU_OUTPUT}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${GNU_DLLTOOL} could not make ${GNU_OUTPUT}")
  endif()
endif()
