# Makes the import library that MSVC's link.exe and lld-link take for NYQLib.dll (NYQLib.lib), run as
#
#   cmake -DDLLTOOL=llvm-dlltool -DNM=nm -DMACHINE=i386|i386:x86-64 -DDEF=src/NYQLib.def
#         -DARCHIVE=libNYQLib.a -DOUTPUT_DEF=NYQLib-msvc.def -DOUTPUT=NYQLib.lib -P MsvcImportLibrary.cmake
#
# A 32-bit MSVC caller's objects ask for the decorated __stdcall names (_NYQOpen@16), while the DLL
# exports the plain ones (NYQOpen). The import library therefore lists each function under its
# decorated name and, through dlltool's --kill-at, imports it under the plain name; the decorations
# are read from the library's own objects (ARCHIVE), so they always match the compiled signatures.
# The 64-bit DLL has one convention without decoration, and the .def serves as it stands.
foreach(variable DLLTOOL NM MACHINE DEF ARCHIVE OUTPUT_DEF OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "MsvcImportLibrary.cmake needs -D${variable}=...")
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

file(WRITE ${OUTPUT_DEF} "; Generated from ${DEF}: the import names of NYQLib.lib.\nLIBRARY NYQLib.dll\nEXPORTS\n${exports}")
execute_process(COMMAND ${DLLTOOL} -m ${MACHINE} ${kill_at} -d ${OUTPUT_DEF} -l ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
endif()
