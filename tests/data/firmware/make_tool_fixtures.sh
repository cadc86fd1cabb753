#!/bin/sh
# Makes the Intel HEX fixtures that a standard tool wrote, so that the parser is held against files
# this project did not produce. Run from this folder; needs python3 and GNU objcopy.
#   plain.bin   512 pseudo-random bytes
#   marked.bin  the same with the default firmware marker at 0100h (16 bytes) and 0110h (8 bytes)
set -e
python3 - <<'PY'
import random
random.seed(7)
image = bytearray(random.getrandbits(8) for _ in range(0x200))
open("plain.bin", "wb").write(image)
image[0x100:0x118] = bytes.fromhex("4E59512D5245414445522D4649524D574152452D30303031")
open("marked.bin", "wb").write(image)
PY
objcopy -I binary -O ihex plain.bin objcopy_without_markers.hex
objcopy -I binary -O ihex marked.bin objcopy_with_markers.hex
