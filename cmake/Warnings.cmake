# SPDX-License-Identifier: MIT
# Warnings are errors on every compiler the project is built with.
function(nyq_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Werror)
endfunction()
