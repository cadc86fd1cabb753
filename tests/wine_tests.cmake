# SPDX-License-Identifier: MIT
# The Windows test program of each cross build, run under Wine as tests of this (Linux) build:
#
#   cmake -S . -B build -DNYQ_WINDOWS_BUILD_DIRS="/path/to/build-win32;/path/to/build-win64"
#
# Relative directories are taken from the source tree. Nothing is registered without the option or
# without Wine. The program at the far end of the raw-transfer port is built here; nyq_modem_lines
# (tests/tools) supplies the modem lines that a pty lacks, without which only the checks without a
# port run; nyq-sim (tools/nyq-sim) serves the reader's port.
set(NYQ_WINDOWS_BUILD_DIRS "" CACHE STRING "MinGW build trees whose test program runs under Wine")

if(NYQ_WINDOWS_BUILD_DIRS)
  find_program(NYQ_WINE_PROGRAM wine)
  if(NOT NYQ_WINE_PROGRAM)
    message(STATUS "Wine not found: the Windows tests are not registered")
  else()
    # The far end of the raw-transfer port: a byte answerer. The reader's port is served by nyq-sim.
    add_executable(nyq_pty_peer ${CMAKE_CURRENT_SOURCE_DIR}/wine_peer/pty_peer.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/wine_peer/pty_endpoint.cpp)
    target_include_directories(nyq_pty_peer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/wine_peer)
    target_link_libraries(nyq_pty_peer PRIVATE nyq_sim_pty)
    nyq_set_warnings(nyq_pty_peer)

    set(NYQ_WINE_RUN_OPTIONS --peer $<TARGET_FILE:nyq_pty_peer>)
    if(TARGET nyq-sim)
      list(APPEND NYQ_WINE_RUN_OPTIONS --sim $<TARGET_FILE:nyq-sim> --mkfirmware $<TARGET_FILE:nyq-mkfirmware>)
    endif()
    if(TARGET nyq_modem_lines)
      list(APPEND NYQ_WINE_RUN_OPTIONS --modem-lines $<TARGET_FILE:nyq_modem_lines>)
    endif()
    foreach(windows_build_dir IN LISTS NYQ_WINDOWS_BUILD_DIRS)
      get_filename_component(windows_build_dir ${windows_build_dir} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
      get_filename_component(windows_build_name ${windows_build_dir} NAME)
      add_test(NAME wine.${windows_build_name}
        COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/run-wine-tests.sh ${windows_build_dir} ${NYQ_WINE_RUN_OPTIONS})
      # About a minute with both builds' runs at once, a little more when the Wine prefix is made first;
      # the script bounds each of its steps by 120 s, and the limit here lies above all of them together.
      set_tests_properties(wine.${windows_build_name} PROPERTIES TIMEOUT 660 SKIP_RETURN_CODE 77)
    endforeach()
  endif()
endif()
