# SPDX-License-Identifier: MIT
"""A reader on a serial port: the RS232 session of NYQLib as a Python object."""

import ctypes
import os
import sys
from typing import Callable, Optional, Union

from . import _library
from ._card_events import CardEvents
from .errors import NYQError, OpenError

PARITY_NONE = 0
PARITY_EVEN = 1  # note: 1 is even and 2 is odd
PARITY_ODD = 2
PARITY_MARK = 3
PARITY_SPACE = 4

STOPBITS_1 = 0
STOPBITS_1_5 = 1
STOPBITS_2 = 2

FLOW_NONE = 0
FLOW_HARDWARE = 1
FLOW_XONXOFF = 2

EVENT_STATUS = 0
EVENT_DATA = 1

FIRMWARE_HEX = 0
FIRMWARE_BIN = 1

CONFIG_WORD_SIZE = 128
FIRMWARE_DOWNLOAD_CODE = 17
RESET_CODE = 27

_VARIABLE = -1
_NONE, _BYTE, _BLOCK = "none", "byte", "block"
# NYQControl's commands by code: the request data they take and the data bytes of their answer
# (_VARIABLE: the answer carries its own length field). Codes 17 and 27 have methods of their own.
_COMMANDS = {
    0: (_NONE, 4), 1: (_NONE, 3), 2: (_NONE, 3), 3: (_NONE, 1), 4: (_BYTE, 2), 5: (_NONE, 2),
    6: (_BYTE, 2), 7: (_NONE, _VARIABLE), 8: (_NONE, 2), 9: (_NONE, _VARIABLE), 10: (_BYTE, 2),
    11: (_NONE, _VARIABLE), 12: (_BLOCK, _VARIABLE), 13: (_BYTE, 2), 14: (_BLOCK, _VARIABLE),
    15: (_NONE, _VARIABLE), 16: (_BLOCK, _VARIABLE), 18: (_NONE, 2), 19: (_NONE, 2), 20: (_NONE, 2),
    21: (_BYTE, 2), 22: (_BYTE, 2), 23: (_BLOCK, _VARIABLE), 24: (_BLOCK, _VARIABLE),
}
# The largest variable answer that reaches the host: its length field and 65 535 data bytes.
_LARGEST_OUTPUT = 65537

CardEventHandler = Callable[["Reader", int], None]
ProgressHandler = Callable[[int], None]


def version() -> "tuple[int, int]":
    """The library's version as (major, minor), from NYQGetVersion."""
    major, minor = ctypes.c_int(), ctypes.c_int()
    _library.library().NYQGetVersion(ctypes.byref(major), ctypes.byref(minor))
    return major.value, minor.value


def calculate_lrc(data: bytes) -> int:
    """The exclusive-or of all bytes of data (NYQCalculateLRC); 0 for no data."""
    return int(_library.library().NYQCalculateLRC(_library.byte_buffer(data), len(data)))


def check_data_validity(data: bytes) -> bool:
    """Whether the exclusive-or of all bytes of a received frame, its LRC included, is 0."""
    return bool(_library.library().NYQCheckDataValidity(_library.byte_buffer(data), len(data)))


def _narrow_path(path: str) -> bytes:
    """The path in the narrow character set the library opens files with: the ANSI code page on Windows."""
    if sys.platform == "win32":
        return path.encode("mbcs")
    return os.fsencode(path)


def _firmware_request(path: str, file_format: int, progress: Optional[ProgressHandler]):
    """The request record and the ctypes callback that must stay alive during the download."""
    if progress is None:
        callback = _library.ProgressCallback()
    else:
        callback = _library.ProgressCallback(lambda percent, _param: progress(percent))
    request = _library.FirmwareRequest(_narrow_path(path), file_format, callback, 0)
    return request, callback


class Reader:
    """A card reader on a serial port, opened at construction and closed by close() or a with block.

    port: "COM1" to "COM10" (on Linux COMn is /dev/ttyS{n-1}; builds that take device paths also take
    "/dev/ttyUSB0"); baud_rate, parity (PARITY_*) and read_timeout_ms as for NYQOpen, which waits
    1.5 s for the reader to settle. Raises OpenError when the port cannot be opened.

    Every failing call raises NYQError with the session's error code. The session is the library's:
    one Reader may be used from several threads.
    """

    def __init__(
        self,
        port: str,
        baud_rate: int = 9600,
        parity: int = PARITY_NONE,
        read_timeout_ms: int = 1000,
        library: Optional[object] = None,
    ) -> None:
        self._nyq = library if library is not None else _library.library()
        self._handle: Optional[int] = self._nyq.NYQOpen(_narrow_path(port), baud_rate, parity, read_timeout_ms)
        if not self._handle:
            self._handle = None
            raise OpenError("NYQOpen(%r)" % port)
        self._port = port
        # The card-event callbacks handed to the library, each kept while the library may call it.
        self._card_events = CardEvents()

    # The handle, or an error for a closed reader (the library would take any other value as live).
    @property
    def handle(self) -> int:
        """The reader handle that NYQOpen gave."""
        if self._handle is None:
            raise ValueError("the reader on %s is closed" % self._port)
        return self._handle

    def _fail(self, operation: str) -> NYQError:
        return NYQError(operation, self._nyq.NYQGetLastError(self.handle))

    def close(self) -> None:
        """Stops the card-event watcher, waits 1.5 s and closes the port (NYQClose). Closing twice does nothing."""
        if self._handle is None:
            return
        if not self._nyq.NYQClose(self._handle):
            raise self._fail("NYQClose")
        self._handle = None
        self._card_events.stopped()

    def __enter__(self) -> "Reader":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    @property
    def ready(self) -> bool:
        """Whether the reader is ready (CTS on, or the override), from NYQGetStatus."""
        return bool(self._nyq.NYQGetStatus(self.handle))

    @property
    def last_error(self) -> int:
        """The session's error code; it stays until a later failure or until set (e.g. to 0)."""
        return int(self._nyq.NYQGetLastError(self.handle))

    @last_error.setter
    def last_error(self, code: int) -> None:
        self._nyq.NYQSetLastError(self.handle, code)

    def write(self, data: bytes) -> int:
        """Writes raw bytes (NYQWrite); the number written, 0 when the reader is not ready."""
        return int(self._nyq.NYQWrite(self.handle, _library.byte_buffer(data), len(data)))

    def read(self, length: int) -> bytes:
        """Reads up to length raw bytes within the port's timeouts (NYQRead)."""
        buffer = (ctypes.c_ubyte * max(length, 1))()
        count = self._nyq.NYQRead(self.handle, buffer, length, None)
        return bytes(buffer[:count])

    def set_timeout(self, write_ms: int, read_ms: int) -> None:
        """Sets the write and read constants of the port's timeouts (0 selects 1000 ms)."""
        if not self._nyq.NYQSetTimeout(self.handle, write_ms, read_ms):
            raise self._fail("NYQSetTimeout")

    def configure_port(
        self,
        baud_rate: int,
        data_bits: int = 8,
        parity: int = PARITY_NONE,
        stop_bits: int = STOPBITS_1,
        flow_control: int = FLOW_NONE,
        restore: bool = False,
    ) -> None:
        """Puts other line settings in force (NYQConfigCOM); restore=True puts back those of the open."""
        if not self._nyq.NYQConfigCOM(self.handle, int(restore), baud_rate, data_bits, parity, stop_bits, flow_control):
            raise self._fail("NYQConfigCOM")

    def reset_cts(self, rts_level: int) -> None:
        """Pulls RTS low and then sets it to rts_level (NYQResetCts)."""
        self._nyq.NYQResetCts(self.handle, rts_level)

    def control(self, code: int, data: Union[bytes, int, None] = None) -> bytes:
        """Sends the numbered command code (NYQControl) and returns the data of its answer.

        data: the request data, as the command takes it: nothing, one byte (an int or one byte), or a
        block of up to 65 535 bytes, whose length field the binding adds. The result is the answer's
        data bytes; for commands with a variable answer, without its length field.
        """
        request, answer = _COMMANDS.get(code, (_NONE, 0))
        if isinstance(data, int):
            data = bytes([data])
        input_buffer = None
        if request == _BYTE and data:
            input_buffer = _library.byte_buffer(data[:1])
        elif request == _BLOCK and data is not None:
            if len(data) > 0xFFFF:
                raise ValueError("a request block holds at most 65535 bytes")
            input_buffer = _library.byte_buffer(len(data).to_bytes(2, "big") + data)
        output = (ctypes.c_ubyte * _LARGEST_OUTPUT)()
        if not self._nyq.NYQControl(self.handle, code, input_buffer, output):
            raise self._fail("NYQControl(%d)" % code)
        if answer == _VARIABLE:
            length = output[0] << 8 | output[1]
            return bytes(output[2 : 2 + length])
        return bytes(output[:answer])

    def reset(self) -> None:
        """Resets the reader: RTS low for 50 ms, then high and 1.5 s of settling (NYQControl code 27)."""
        if not self._nyq.NYQControl(self.handle, RESET_CODE, None, None):
            raise self._fail("NYQControl(27)")

    def get_config_word(self) -> bytes:
        """The reader's 128-byte configuration word (NYQGetconfigureWordRS232)."""
        word = (ctypes.c_ubyte * CONFIG_WORD_SIZE)()
        if not self._nyq.NYQGetconfigureWordRS232(self.handle, word):
            raise self._fail("NYQGetconfigureWordRS232")
        return bytes(word)

    def set_config_word(self, word: bytes) -> None:
        """Writes the reader's 128-byte configuration word (NYQSetconfigureWordRS232)."""
        if len(word) != CONFIG_WORD_SIZE:
            raise ValueError("the configuration word has 128 bytes, not %d" % len(word))
        if not self._nyq.NYQSetconfigureWordRS232(self.handle, _library.byte_buffer(word)):
            raise self._fail("NYQSetconfigureWordRS232")

    def download_firmware(
        self, path: str, file_format: int = FIRMWARE_HEX, progress: Optional[ProgressHandler] = None
    ) -> None:
        """Downloads firmware from an Intel HEX file or (FIRMWARE_BIN) a binary image (NYQControl code 17).

        progress, if given, receives each whole percentage on this thread while the call runs.
        """
        request, callback = _firmware_request(path, file_format, progress)
        with self._card_events.host_callback():  # where the progress handler runs
            succeeded = self._nyq.NYQControl(self.handle, FIRMWARE_DOWNLOAD_CODE, ctypes.byref(request), None)
        del callback  # referenced until here: the library calls it only during the call
        if not succeeded:
            raise self._fail("the firmware download of %s" % path)

    def register(self, handler: CardEventHandler) -> None:
        """Calls handler(reader, event) on the library's watcher thread for every card event.

        event is EVENT_STATUS (readiness changed, and once after registration) or EVENT_DATA (the reader
        started a frame: read it). A reader has one registration at a time: registering again before
        unregister() fails, as it does inside a callback of the reader; a failure raises NYQError with
        the session's code (the registration records none of its own). An exception in the handler is
        printed and dropped: it cannot cross the library.
        """
        callback = self._card_events.new(lambda event: handler(self, event))
        if not self._nyq.NYQRegisterISR(self.handle, callback.function, 0):
            raise self._fail("NYQRegisterISR")
        self._card_events.registered(callback)

    def unregister(self) -> None:
        """Stops the card events (NYQUnRegisterISR); when it returns no further call is made.

        Inside a callback of the reader (a card event or a firmware download's progress) the library
        does nothing, and the events go on.
        """
        self._nyq.NYQUnRegisterISR(self.handle)
        if not self._card_events.inside_callback():
            self._card_events.stopped()
