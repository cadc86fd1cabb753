# SPDX-License-Identifier: MIT
# Release binaries are shipped stripped, their debug information in a file of its own beside them, so that
# a crash report can still be read against the binary that crashed:
#
#   libNYQLib.so.0.8.0  +  libNYQLib.so.0.8.0.debug        NYQLib.dll  +  NYQLib.dll.debug
#
# The build keeps the whole binary and writes TARGET.debug (objcopy --only-keep-debug) after each link;
# the install strips its copy and links it to that file by name and checksum (--add-gnu-debuglink), as gdb
# and the crash tools look for it. The .debug files are the install component Symbols, left out of a plain
# install and of the release archives: `cmake --install B --component Symbols` puts them beside the
# binaries, and the CPack configuration CPackSymbolsConfig.cmake makes the symbols archive beside the
# release archive (cmake/Packaging.cmake). A distribution's package build, which splits the debug
# information its own way, turns this off with -DNYQ_SPLIT_DEBUG=OFF.
option(NYQ_SPLIT_DEBUG "Install the library stripped, its debug information apart (component Symbols)" ON)

function(nyq_split_debug_wanted result)
  if(NYQ_SPLIT_DEBUG AND NOT NYQ_SANITIZE AND CMAKE_OBJCOPY)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# After each link of TARGET (called where TARGET is made): its debug information into TARGET.debug.
function(nyq_keep_debug_apart target)
  nyq_split_debug_wanted(wanted)
  if(NOT wanted)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMENT "Debug information of ${target} into a .debug file beside it" VERBATIM)
endfunction()

# TARGET, installed into DESTINATION (relative to the prefix, or absolute), is stripped there and gets its
# .debug file in the component Symbols.
function(nyq_install_split_debug target destination)
  nyq_split_debug_wanted(wanted)
  if(NOT wanted)
    return()
  endif()
  if(WIN32)
    # A DLL needs no symbol table at all: its exports are in its export table.
    set(nyq_strip --strip-all)
  else()
    # The dynamic symbols stay: they are the library's interface.
    set(nyq_strip --strip-unneeded)
  endif()
  install(FILES $<TARGET_FILE:${target}>.debug DESTINATION ${destination} COMPONENT Symbols EXCLUDE_FROM_ALL)
  if(IS_ABSOLUTE "${destination}")
    set(nyq_folder "${destination}")
  else()
    set(nyq_folder "\${CMAKE_INSTALL_PREFIX}/${destination}")
  endif()
  install(CODE "
    set(nyq_installed \"\$ENV{DESTDIR}${nyq_folder}/$<TARGET_FILE_NAME:${target}>\")
    if(EXISTS \"\${nyq_installed}\")
      message(STATUS \"Stripping: \${nyq_installed}, debug information in $<TARGET_FILE_NAME:${target}>.debug\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" ${nyq_strip}
        \"--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug\" \"\${nyq_installed}\" RESULT_VARIABLE nyq_result)
      if(NOT nyq_result EQUAL 0)
        message(FATAL_ERROR \"objcopy could not strip \${nyq_installed}\")
      endif()
    endif()")
endfunction()
