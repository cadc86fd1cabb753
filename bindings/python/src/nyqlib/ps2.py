# SPDX-License-Identifier: MIT
"""A reader behind the PS/2 keyboard port: the PS/2 channel of NYQLib (Windows with TVicHW32)."""

import ctypes
import enum
from typing import Any, Optional

from . import _library
from .errors import NYQError, OpenError
from .reader import CONFIG_WORD_SIZE, FIRMWARE_BIN, ProgressHandler, _firmware_request


class PS2Command(enum.IntEnum):
    """The commands of NYQControlPS2."""

    READ_INFO = 0
    READ_CONFIG = 1
    WRITE_CONFIG = 2
    DOWNLOAD_FIRMWARE = 3


PS2_READ_INFO = PS2Command.READ_INFO
PS2_READ_CONFIG = PS2Command.READ_CONFIG
PS2_WRITE_CONFIG = PS2Command.WRITE_CONFIG
PS2_DOWNLOAD_FIRMWARE = PS2Command.DOWNLOAD_FIRMWARE


class PS2Channel:
    """The PS/2 channel, opened at construction (NYQOpenPS2) and closed by close() or a with block.

    The PS/2 side keeps no error code: a failed command raises NYQError whose code is None.
    """

    def __init__(self, library: Optional[Any] = None) -> None:
        self._nyq = library if library is not None else _library.library()
        if not hasattr(self._nyq, "NYQOpenPS2"):
            raise OpenError("NYQOpenPS2 (this build of the library has no PS/2 channel)")
        self._handle: Optional[int] = self._nyq.NYQOpenPS2()
        if not self._handle:
            self._handle = None
            raise OpenError("NYQOpenPS2")

    def __repr__(self) -> str:
        return "<nyqlib.PS2Channel %s>" % ("open" if self._handle is not None else "closed")

    def close(self) -> None:
        """Closes the channel (NYQClosePS2). Closing twice does nothing."""
        if self._handle is not None:
            self._nyq.NYQClosePS2(self._handle)
            self._handle = None

    def __enter__(self) -> "PS2Channel":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def _control(self, command: int, input_pointer: object, output: object, operation: str) -> None:
        if self._handle is None:
            raise ValueError("the PS/2 channel is closed")
        if not self._nyq.NYQControlPS2(self._handle, command, input_pointer, output):
            raise NYQError(operation)

    def read_info(self) -> bytes:
        """The reader's 4-byte information value."""
        output = (ctypes.c_ubyte * 4)()
        self._control(PS2_READ_INFO, None, output, "NYQControlPS2 read info")
        return bytes(output)

    def get_config_word(self) -> bytes:
        """The reader's 128-byte configuration word."""
        output = (ctypes.c_ubyte * CONFIG_WORD_SIZE)()
        self._control(PS2_READ_CONFIG, None, output, "NYQControlPS2 read configuration word")
        return bytes(output)

    def set_config_word(self, word: bytes) -> None:
        """Writes the reader's 128-byte configuration word."""
        if len(word) != CONFIG_WORD_SIZE:
            raise ValueError("the configuration word has 128 bytes, not %d" % len(word))
        self._control(PS2_WRITE_CONFIG, _library.byte_buffer(word), None, "NYQControlPS2 write configuration word")

    def download_firmware(self, path: str, progress: Optional[ProgressHandler] = None) -> None:
        """Downloads firmware from a binary image file, reporting each percentage to progress."""
        request, callback = _firmware_request(path, FIRMWARE_BIN, progress)
        try:
            self._control(PS2_DOWNLOAD_FIRMWARE, ctypes.byref(request), None, "the PS/2 firmware download")
        finally:
            del callback
