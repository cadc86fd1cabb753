# SPDX-License-Identifier: MIT
"""NYQControl's numbered commands: the request data each takes and the answer data it gives back.

The binding needs the table to build a command's request and to cut its answer out of the output
buffer. It mirrors the library's own command table; a test of the binding compares the two.
"""

import enum
from typing import Dict, NamedTuple, Optional


class Request(enum.Enum):
    """The request data that a command takes."""

    NONE = "none"  # no data
    BYTE = "byte"  # one byte
    BLOCK = "block"  # a block of up to 65 535 bytes behind a 16-bit length (high byte first)
    FIRMWARE = "firmware"  # no frame: a firmware download (Reader.download_firmware)
    RESET = "reset"  # no frame: the reader is reset through RTS (Reader.reset)


class Command(NamedTuple):
    request: Request
    # The data bytes of the answer; None where the answer carries its own length field (in front of
    # its data, high byte first) or where no answer comes back.
    answer_data: Optional[int]


FIRMWARE_DOWNLOAD_CODE = 17
RESET_CODE = 27

# Every code that NYQControl takes; the others (25, 26 and above 27) are refused with
# NYQ_ERR_BAD_COMMAND.
COMMANDS: Dict[int, Command] = {
    0: Command(Request.NONE, 4),
    1: Command(Request.NONE, 3),
    2: Command(Request.NONE, 3),
    3: Command(Request.NONE, 1),
    4: Command(Request.BYTE, 2),
    5: Command(Request.NONE, 2),
    6: Command(Request.BYTE, 2),
    7: Command(Request.NONE, None),
    8: Command(Request.NONE, 2),
    9: Command(Request.NONE, None),
    10: Command(Request.BYTE, 2),
    11: Command(Request.NONE, None),
    12: Command(Request.BLOCK, None),
    13: Command(Request.BYTE, 2),
    14: Command(Request.BLOCK, None),
    15: Command(Request.NONE, None),
    16: Command(Request.BLOCK, None),
    FIRMWARE_DOWNLOAD_CODE: Command(Request.FIRMWARE, None),
    18: Command(Request.NONE, 2),
    19: Command(Request.NONE, 2),
    20: Command(Request.NONE, 2),
    21: Command(Request.BYTE, 2),
    22: Command(Request.BYTE, 2),
    23: Command(Request.BLOCK, None),
    24: Command(Request.BLOCK, None),
    RESET_CODE: Command(Request.RESET, None),
}

# The largest variable answer that reaches the host: its length field and 65 535 data bytes.
LARGEST_OUTPUT = 65537
