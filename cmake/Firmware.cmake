# SPDX-License-Identifier: MIT
# Build-time settings of the firmware downloads. Both must match what the reader's firmware files carry:
# a library built with other values refuses those files.
#
#   NYQ_FIRMWARE_MARKER  the 24-byte marker that an Intel HEX firmware file carries at load addresses
#                        0100h (first 16 bytes) and 0110h (last 8 bytes), as 48 hexadecimal digits.
#   NYQ_IMAGE_MASK       the 8-bit value with which every interpreted byte of a binary image is combined
#                        by exclusive-or, as two hexadecimal digits.
#   NYQ_FIRMWARE_MAX_FILE_SIZE  the largest firmware file, HEX or binary, that a download reads, in bytes.
#                        A larger file is refused from its size alone, before any memory is taken for it.
#
# Example: cmake -DNYQ_FIRMWARE_MARKER=00112233445566778899AABBCCDDEEFF0011223344556677 -DNYQ_IMAGE_MASK=3C

# The default marker is the ASCII text "NYQ-READER-FIRMWARE-0001".
set(NYQ_FIRMWARE_MARKER "4E59512D5245414445522D4649524D574152452D30303031"
    CACHE STRING "Firmware marker of Intel HEX files: 24 bytes as 48 hexadecimal digits")
set(NYQ_IMAGE_MASK "5A" CACHE STRING "Mask of binary firmware images: one byte as two hexadecimal digits")
# 4 MiB: many times the flash of any reader, even written out as HEX text.
set(NYQ_FIRMWARE_MAX_FILE_SIZE "4194304" CACHE STRING "Largest firmware file a download reads, in bytes")

if(NOT NYQ_FIRMWARE_MARKER MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "NYQ_FIRMWARE_MARKER must be 48 hexadecimal digits, not '${NYQ_FIRMWARE_MARKER}'")
endif()
string(LENGTH "${NYQ_FIRMWARE_MARKER}" nyq_marker_digits)
if(NOT nyq_marker_digits EQUAL 48)
  message(FATAL_ERROR
    "NYQ_FIRMWARE_MARKER must be 48 hexadecimal digits (24 bytes), it has ${nyq_marker_digits}")
endif()
if(NOT NYQ_IMAGE_MASK MATCHES "^[0-9A-Fa-f][0-9A-Fa-f]$")
  message(FATAL_ERROR "NYQ_IMAGE_MASK must be two hexadecimal digits, not '${NYQ_IMAGE_MASK}'")
endif()
if(NOT NYQ_FIRMWARE_MAX_FILE_SIZE MATCHES "^[1-9][0-9]*$" OR NYQ_FIRMWARE_MAX_FILE_SIZE LESS 10
   OR NYQ_FIRMWARE_MAX_FILE_SIZE GREATER 1073741824)
  # The smallest binary image has 10 bytes; a 32-bit host cannot be expected to find more than 1 GiB.
  message(FATAL_ERROR
    "NYQ_FIRMWARE_MAX_FILE_SIZE must be a number of bytes from 10 to 1073741824, not '${NYQ_FIRMWARE_MAX_FILE_SIZE}'")
endif()

# Files name the marker with upper-case digits, and the library compares it as text.
string(TOUPPER "${NYQ_FIRMWARE_MARKER}" nyq_marker_upper)
string(TOUPPER "${NYQ_IMAGE_MASK}" nyq_mask_upper)
list(APPEND NYQ_BUILD_DEFINITIONS
  "NYQ_FIRMWARE_MARKER_HEX=\"${nyq_marker_upper}\""
  "NYQ_IMAGE_MASK_VALUE=0x${nyq_mask_upper}"
  "NYQ_FIRMWARE_MAX_FILE_SIZE_VALUE=${NYQ_FIRMWARE_MAX_FILE_SIZE}")
message(STATUS "Firmware marker ${nyq_marker_upper}, image mask ${nyq_mask_upper}h, "
  "largest firmware file ${NYQ_FIRMWARE_MAX_FILE_SIZE} bytes")
unset(nyq_marker_digits)
unset(nyq_marker_upper)
unset(nyq_mask_upper)
