# SPDX-License-Identifier: MIT
# The project version above is the one source of the library's version. The public header states it
# for NYQGetVersion and for hosts' own checks; it must agree, or the configuration stops here. The
# DLL's version resource, the CMake package's version file and nyqlib.pc are generated from it.
set(nyq_header ${PROJECT_SOURCE_DIR}/include/NYQLib.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${nyq_header})
foreach(part MAJOR MINOR)
  file(STRINGS ${nyq_header} nyq_line REGEX "^#define NYQ_VERSION_${part} [0-9]+")
  string(REGEX REPLACE "^#define NYQ_VERSION_${part} ([0-9]+).*$" "\\1" nyq_value "${nyq_line}")
  if(NOT nyq_value STREQUAL PROJECT_VERSION_${part})
    message(FATAL_ERROR "include/NYQLib.h gives NYQ_VERSION_${part} '${nyq_value}', the project version "
      "${PROJECT_VERSION} says ${PROJECT_VERSION_${part}}: change both together")
  endif()
endforeach()
# The Python package states the whole version twice (its metadata and nyqlib.__version__).
foreach(nyq_file pyproject.toml src/nyqlib/__init__.py)
  set(nyq_path ${PROJECT_SOURCE_DIR}/bindings/python/${nyq_file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${nyq_path})
  file(STRINGS ${nyq_path} nyq_line REGEX "^(__)?version(__)? = \"")
  if(NOT nyq_line MATCHES "\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "bindings/python/${nyq_file} gives '${nyq_line}', the project version is ${PROJECT_VERSION}")
  endif()
endforeach()
# The Debian packages take their version from the newest entry of debian/changelog.
set(nyq_path ${PROJECT_SOURCE_DIR}/debian/changelog)
if(EXISTS ${nyq_path})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${nyq_path})
  file(STRINGS ${nyq_path} nyq_line LIMIT_COUNT 1)
  if(NOT nyq_line MATCHES "^nyqlib \\(${PROJECT_VERSION}(-[^)]*)?\\) ")
    message(FATAL_ERROR "debian/changelog begins '${nyq_line}', the project version is ${PROJECT_VERSION}")
  endif()
endif()
unset(nyq_header)
unset(nyq_line)
unset(nyq_value)
unset(nyq_file)
unset(nyq_path)

# Who the DLL's version resource names as its maker.
set(NYQ_COMPANY_NAME "NYQLib developers" CACHE STRING "CompanyName of the DLL's version resource")
set(NYQ_COPYRIGHT "Copyright (C) 2026 the NYQLib developers" CACHE STRING
  "LegalCopyright of the DLL's version resource")
