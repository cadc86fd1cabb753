# SPDX-License-Identifier: MIT
# The release archives, made with CPack from the install rules:
#
#   Linux:   cpack --config build/CPackConfig.cmake          -> NYQLib-0.8.0-Linux-x86_64.tar.gz
#   Windows: cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
#              -DNYQ_PACKAGE_WIN64_BUILD=build-win64
#            cpack --config build-win32/CPackConfig.cmake    -> NYQLib-0.8.0-win.zip
#
# The Windows zip holds the 32-bit build under x86/ and, when the 64-bit build tree is named, that one
# under x64/: each with bin/ (NYQLib.dll and the tools), lib/ (NYQLib.lib for MSVC, libNYQLib.dll.a
# and libNYQLib.a for MinGW, NYQLib.def, the CMake package), include/ and the docs.
set(CPACK_PACKAGE_NAME NYQLib)
set(CPACK_PACKAGE_VENDOR "${NYQ_COMPANY_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Driver library for NYQ card readers on a serial port")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

if(WIN32)
  set(NYQ_PACKAGE_WIN64_BUILD "" CACHE PATH
    "The 64-bit MinGW build tree whose install goes into the Windows zip beside this one")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME NYQLib-${PROJECT_VERSION}-win)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(nyq_arch x86)
  else()
    set(nyq_arch x64)
  endif()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};NYQLib;ALL;/${nyq_arch}")
  if(NYQ_PACKAGE_WIN64_BUILD)
    get_filename_component(nyq_win64 ${NYQ_PACKAGE_WIN64_BUILD} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${nyq_win64};NYQLib;ALL;/x64")
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME NYQLib-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
# The names as set here: including CPack changes them to those of its source package.
set(nyq_package_file_name ${CPACK_PACKAGE_FILE_NAME})
set(nyq_install_projects "${CPACK_INSTALL_CMAKE_PROJECTS}")
include(CPack)

# The symbols archive beside the release archive: the same install trees, their component Symbols only
# (the .debug files of cmake/SplitDebug.cmake), as NAME-symbols.
#
#   cpack --config build-win32/CPackSymbolsConfig.cmake      -> NYQLib-0.8.0-win-symbols.zip
if(NOT nyq_install_projects)
  set(nyq_install_projects "${PROJECT_BINARY_DIR};NYQLib;ALL;/")
endif()
set(nyq_symbols_projects "")
foreach(nyq_entry IN LISTS nyq_install_projects)
  if(nyq_entry STREQUAL "ALL")
    set(nyq_entry Symbols)
  endif()
  list(APPEND nyq_symbols_projects "${nyq_entry}")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/CPackSymbolsConfig.cmake
  "# The symbols archive: written by cmake/Packaging.cmake.\n"
  "include(\"${PROJECT_BINARY_DIR}/CPackConfig.cmake\")\n"
  "set(CPACK_PACKAGE_FILE_NAME \"${nyq_package_file_name}-symbols\")\n"
  "set(CPACK_INSTALL_CMAKE_PROJECTS \"${nyq_symbols_projects}\")\n")
