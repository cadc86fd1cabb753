# SPDX-License-Identifier: MIT
# Run by `cmake --install` after the shared library is in place (NYQ_INSTALL_LIBDIR: its folder, relative
# to the prefix or absolute). A library put into a folder that the dynamic loader searches through its
# configuration (/usr/local/lib on Debian and Ubuntu) is found through the loader's cache only, which
# ldconfig renews: until then every host fails to load libNYQLib.so.0. So an install by root straight
# into such a folder renews the cache. An install under DESTDIR (a package build: the package's own
# trigger runs ldconfig where it is installed), by another user, or into another folder (the host then
# names the folder itself, with LD_LIBRARY_PATH or an rpath) leaves the cache alone.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE nyq_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
find_program(NYQ_LDCONFIG ldconfig PATHS /sbin /usr/sbin)
if(NOT nyq_uid STREQUAL "0" OR NOT NYQ_LDCONFIG)
  return()
endif()
if(IS_ABSOLUTE "${NYQ_INSTALL_LIBDIR}")
  set(nyq_libdir "${NYQ_INSTALL_LIBDIR}")
else()
  set(nyq_libdir "${CMAKE_INSTALL_PREFIX}/${NYQ_INSTALL_LIBDIR}")
endif()
file(REAL_PATH "${nyq_libdir}" nyq_libdir)

# The folders of the loader's configuration, as ldconfig lists them ("/usr/local/lib: (from ...)").
execute_process(COMMAND ${NYQ_LDCONFIG} -v -N -X OUTPUT_VARIABLE nyq_listing ERROR_QUIET)
string(REGEX MATCHALL "(^|\n)/[^:\n]*:" nyq_folders "${nyq_listing}")
foreach(nyq_folder IN LISTS nyq_folders)
  string(REGEX REPLACE "^\n?(.*):$" "\\1" nyq_folder "${nyq_folder}")
  if(EXISTS "${nyq_folder}")
    file(REAL_PATH "${nyq_folder}" nyq_folder)
    if(nyq_folder STREQUAL nyq_libdir)
      message(STATUS "Renewing the dynamic loader's cache for ${nyq_libdir}: ldconfig")
      execute_process(COMMAND ${NYQ_LDCONFIG} RESULT_VARIABLE nyq_result)
      if(NOT nyq_result EQUAL 0)
        message(WARNING "ldconfig failed (${nyq_result}): run it before a host loads the library")
      endif()
      return()
    endif()
  endif()
endforeach()
