# SPDX-License-Identifier: MIT
"""NYQLib for Python: drive an NYQ card reader through the NYQLib driver library.

    import nyqlib
    with nyqlib.Reader("COM3") as reader:
        print(reader.ready, reader.control(0).hex())
        word = reader.get_config_word()

The library is loaded on first use from NYQLIB_LIBRARY, else NYQLib.dll (Windows) or libNYQLib.so.0;
nyqlib.load(path) loads another file. Failures raise nyqlib.NYQError, which carries the error code of
the call that failed (code, an ErrorCode) and its name (name); a port that does not open raises
nyqlib.OpenError, an OSError with errno, strerror and filename.
"""

from ._library import load
from .commands import COMMANDS, Command, Request
from .errors import (
    ERR_BAD_COMMAND,
    ERR_BAD_PARAM,
    ERR_BAD_RESPONSE,
    ERR_GENERAL,
    ERR_NO_MEMORY,
    ERR_NOT_READY,
    ERR_PORT_SETUP,
    ERR_READ,
    ERR_REFUSED,
    ERR_WRITE,
    OK,
    ErrorCode,
    NYQError,
    OpenError,
    error_meaning,
    error_name,
)
from .ps2 import PS2Channel, PS2Command
from .reader import (
    EVENT_DATA,
    EVENT_STATUS,
    FIRMWARE_BIN,
    FIRMWARE_HEX,
    FLOW_HARDWARE,
    FLOW_NONE,
    FLOW_XONXOFF,
    PARITY_EVEN,
    PARITY_MARK,
    PARITY_NONE,
    PARITY_ODD,
    PARITY_SPACE,
    STOPBITS_1,
    STOPBITS_1_5,
    STOPBITS_2,
    CardEvent,
    FirmwareFormat,
    FlowControl,
    Parity,
    Reader,
    StopBits,
    calculate_lrc,
    check_data_validity,
    version,
)

__version__ = "0.8.0"
