# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place: the header, the shared library (the DLL with its import
# libraries on Windows), the static library, the CMake package and, on Linux, nyqlib.pc.
#
#   find_package(NYQLib 0.8 CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE NYQLib::NYQLib)          # or NYQLib::NYQLib_static
include(CMakePackageConfigHelpers)
set(NYQ_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NYQLib)

install(FILES ${PROJECT_SOURCE_DIR}/include/NYQLib.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The static library's objects are C++, but its users are often C hosts, linked by the C driver,
# which leaves out the C++ runtime (libstdc++ and libm with g++). They get what the C++ driver links
# beyond the C driver's own: through the static target when the link is in C, and through nyqlib.pc.
set(NYQ_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM NYQ_CXX_RUNTIME ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_DUPLICATES NYQ_CXX_RUNTIME)
target_link_libraries(nyq_static INTERFACE "$<$<LINK_LANGUAGE:C>:${NYQ_CXX_RUNTIME}>")
install(TARGETS NYQLib nyq_static EXPORT NYQLibTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(WIN32)
  nyq_install_split_debug(NYQLib ${CMAKE_INSTALL_BINDIR})
else()
  nyq_install_split_debug(NYQLib ${CMAKE_INSTALL_LIBDIR})
endif()
if(WIN32)
  # The export table by plain names, for toolchains that make their own import library.
  install(FILES ${PROJECT_SOURCE_DIR}/src/NYQLib.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  get_property(nyq_msvc_library GLOBAL PROPERTY NYQ_MSVC_IMPORT_LIBRARY)
  if(nyq_msvc_library)
    install(FILES ${nyq_msvc_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endif()

# The tools install themselves where they are built (tools/CMakeLists.txt).

install(EXPORT NYQLibTargets NAMESPACE NYQLib:: DESTINATION ${NYQ_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NYQLibConfig.cmake.in
  ${PROJECT_BINARY_DIR}/NYQLibConfig.cmake INSTALL_DESTINATION ${NYQ_CMAKE_PACKAGE_DIR})
# Until 1.0 a minor version may change the interface, so 0.8 accepts 0.8.x only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NYQLibConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NYQLibConfig.cmake ${PROJECT_BINARY_DIR}/NYQLibConfigVersion.cmake
  DESTINATION ${NYQ_CMAKE_PACKAGE_DIR})

if(NOT WIN32)
  # The prefix found from the file's own place, so that the installed tree may move (and --prefix at
  # install time holds).
  if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    set(NYQ_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  else()
    file(RELATIVE_PATH nyq_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" nyq_up "${nyq_up}")
    set(NYQ_PC_PREFIX "\${pcfiledir}/${nyq_up}")
  endif()
  set(NYQ_PC_CXX_RUNTIME "")
  foreach(library IN LISTS NYQ_CXX_RUNTIME)
    if(library MATCHES "^(-|/)")
      string(APPEND NYQ_PC_CXX_RUNTIME " ${library}")
    else()
      string(APPEND NYQ_PC_CXX_RUNTIME " -l${library}")
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/nyqlib.pc.in ${PROJECT_BINARY_DIR}/nyqlib.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/nyqlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

if(NOT WIN32)
  # NYQLib(3), the C interface.
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/NYQLib.3.in ${PROJECT_BINARY_DIR}/help/NYQLib.3 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/help/NYQLib.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# docs/man holds the source of NYQLib(3), installed as a man page above; among the pages it would be an
# empty folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
  FILES_MATCHING PATTERN "*.md" PATTERN man EXCLUDE)

# The bindings and the examples, as sources for the integrator's own build: each file named, never a
# folder, so that what a compiler, an interpreter or a checker leaves in the tree (Free Pascal's .o and
# .ppu, __pycache__, .mypy_cache) is not shipped. A new source file of theirs goes into this list.
set(NYQ_SHIPPED_SOURCES
  bindings/dotnet/AssemblyInfo.cs
  bindings/dotnet/CardEventArgs.cs
  bindings/dotnet/CardEventRegistration.cs
  bindings/dotnet/CardReader.cs
  bindings/dotnet/FirmwareDownload.cs
  bindings/dotnet/HandleCall.cs
  bindings/dotnet/LineSettings.cs
  bindings/dotnet/NYQException.cs
  bindings/dotnet/NYQLib.Net.csproj
  bindings/dotnet/NYQLib.cs
  bindings/dotnet/NYQOpenException.cs
  bindings/dotnet/PS2Channel.cs
  bindings/dotnet/PS2Handle.cs
  bindings/dotnet/README.md
  bindings/dotnet/ReaderHandle.cs
  bindings/dotnet/tests/BindingCheck.cs
  bindings/dotnet/tests/ClassLibraryTests.cs
  bindings/pascal/NYQLib.pas
  bindings/pascal/tests/binding_check.pas
  bindings/python/README.md
  bindings/python/pyproject.toml
  bindings/python/backend/nyqlib_backend.py
  bindings/python/src/nyqlib/__init__.py
  bindings/python/src/nyqlib/_card_events.py
  bindings/python/src/nyqlib/_library.py
  bindings/python/src/nyqlib/commands.py
  bindings/python/src/nyqlib/errors.py
  bindings/python/src/nyqlib/ps2.py
  bindings/python/src/nyqlib/py.typed
  bindings/python/src/nyqlib/reader.py
  bindings/python/tests/check_editable_install.sh
  bindings/python/tests/test_nyqlib.py
  bindings/vb6/NYQLib.bas
  examples/README.md
  examples/c/nyq_example.c
  examples/csharp/Example.cs
  examples/python/example.py)
foreach(source ${NYQ_SHIPPED_SOURCES})
  get_filename_component(folder ${source} DIRECTORY)
  # A script is shipped runnable, as its first line asks.
  if(source MATCHES "\\.sh$")
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${CMAKE_INSTALL_DATADIR}/NYQLib/${folder})
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${CMAKE_INSTALL_DATADIR}/NYQLib/${folder})
  endif()
endforeach()

if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  # After the library is in place, the dynamic loader's cache is renewed where that is needed for a
  # host to find it (cmake/RenewLoaderCache.cmake).
  install(CODE "set(NYQ_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")")
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/RenewLoaderCache.cmake)
endif()
