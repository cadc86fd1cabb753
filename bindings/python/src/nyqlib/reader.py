# SPDX-License-Identifier: MIT
"""A reader on a serial port: the RS232 session of NYQLib as a Python object."""

import ctypes
import enum
import os
import sys
from typing import Any, Callable, Optional, Tuple, Union

from . import _library
from ._card_events import CardEvents
from .commands import COMMANDS, FIRMWARE_DOWNLOAD_CODE, LARGEST_OUTPUT, RESET_CODE, Request
from .errors import ErrorCode, NYQError



class Parity(enum.IntEnum):
    """The parity that NYQOpen and NYQConfigCOM take (1 is even and 2 is odd)."""

    NONE = 0
    EVEN = 1
    ODD = 2
    MARK = 3
    SPACE = 4


class StopBits(enum.IntEnum):
    """The stop bits that NYQConfigCOM takes."""

    ONE = 0
    ONE_POINT_FIVE = 1
    TWO = 2


class FlowControl(enum.IntEnum):
    """The flow control that NYQConfigCOM takes."""

    NONE = 0
    HARDWARE = 1
    XONXOFF = 2


class CardEvent(enum.IntEnum):
    """What a card-event handler is told."""

    STATUS = 0  # the reader's readiness changed (and once after registration)
    DATA = 1  # the reader started a frame: read it


class FirmwareFormat(enum.IntEnum):
    """The format of a firmware file."""

    HEX = 0  # Intel HEX
    BIN = 1  # a binary image


PARITY_NONE = Parity.NONE
PARITY_EVEN = Parity.EVEN
PARITY_ODD = Parity.ODD
PARITY_MARK = Parity.MARK
PARITY_SPACE = Parity.SPACE

STOPBITS_1 = StopBits.ONE
STOPBITS_1_5 = StopBits.ONE_POINT_FIVE
STOPBITS_2 = StopBits.TWO

FLOW_NONE = FlowControl.NONE
FLOW_HARDWARE = FlowControl.HARDWARE
FLOW_XONXOFF = FlowControl.XONXOFF

EVENT_STATUS = CardEvent.STATUS
EVENT_DATA = CardEvent.DATA

FIRMWARE_HEX = FirmwareFormat.HEX
FIRMWARE_BIN = FirmwareFormat.BIN

CONFIG_WORD_SIZE = 128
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


def _firmware_request(path: str, file_format: int, progress: Optional[ProgressHandler]) -> Tuple[Any, Any]:
    """The request record and the ctypes callback that must stay alive during the download."""
    if progress is None:
        callback = _library.ProgressCallback(0)  # a null pointer: no progress reports
    else:
        report = progress
        callback = _library.ProgressCallback(lambda percent, _param: report(percent))
    request = _library.FirmwareRequest(_narrow_path(path), file_format, callback, 0)
    return request, callback


def _event(value: int) -> int:
    """The event as a CardEvent where it is one the library defines."""
    try:
        return CardEvent(value)
    except ValueError:
        return value


class Reader:
    """A card reader on a serial port, opened at construction and closed by close() or a with block.

    port: "COM1" to "COM10" (on Linux COMn is /dev/ttyS{n-1}; builds that take device paths also take
    "/dev/ttyUSB0"); baud_rate, parity (a Parity) and read_timeout_ms as for NYQOpen, which waits
    1.5 s for the reader to settle. Raises OpenError, an OSError whose errno says why, when the port
    cannot be opened.

    Every failing call raises NYQError with the error code that this call recorded: the binding sets
    the session's code to 0 (NYQSetLastError) before each call that can fail, so a code left by an
    earlier call never stands for a later one. The session is the library's: one Reader may be used
    from several threads, but the code of a call is then only its own when no other thread calls the
    same reader meanwhile.
    """

    def __init__(
        self,
        port: str,
        baud_rate: int = 9600,
        parity: int = PARITY_NONE,
        read_timeout_ms: int = 1000,
        library: Optional[Any] = None,
    ) -> None:
        self._nyq = library if library is not None else _library.library()
        self._port = port
        self._baud_rate = baud_rate
        self._handle: Optional[int] = None
        _library.clear_system_error()
        handle = self._nyq.NYQOpen(_narrow_path(port), baud_rate, parity, read_timeout_ms)
        # Read at once: the next call into Python or the library may change it.
        cause = _library.system_error()
        if not handle:
            raise _library.open_error("NYQOpen(%r)" % port, cause, port)
        self._handle = handle
        # The card-event callbacks handed to the library, each kept while the library may call it.
        self._card_events = CardEvents()

    def __repr__(self) -> str:
        state = "open" if self._handle is not None else "closed"
        return "<nyqlib.Reader %r at %d baud, %s>" % (self._port, self._baud_rate, state)

    @property
    def port(self) -> str:
        """The port as it was given to the constructor."""
        return self._port

    # The handle, or an error for a closed reader (the library would take any other value as live).
    @property
    def handle(self) -> int:
        """The reader handle that NYQOpen gave."""
        if self._handle is None:
            raise ValueError("the reader on %s is closed" % self._port)
        return self._handle

    def _fresh(self) -> int:
        """The handle, with the session's code cleared for the call that follows."""
        handle = self.handle
        self._nyq.NYQSetLastError(handle, 0)
        return handle

    def _fail(self, operation: str) -> NYQError:
        code = int(self._nyq.NYQGetLastError(self.handle))
        # 0: the call that failed records no code of its own.
        return NYQError(operation, code if code != 0 else None)

    def close(self) -> None:
        """Stops the card-event watcher, waits 1.5 s and closes the port (NYQClose). Closing twice does nothing."""
        if self._handle is None:
            return
        if not self._nyq.NYQClose(self._fresh()):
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
        """The session's error code, as the last call left it (0 after a call that succeeded)."""
        code = int(self._nyq.NYQGetLastError(self.handle))
        try:
            return ErrorCode(code)
        except ValueError:
            return code

    @last_error.setter
    def last_error(self, code: int) -> None:
        self._nyq.NYQSetLastError(self.handle, code)

    def write(self, data: bytes) -> int:
        """Writes raw bytes (NYQWrite) and returns how many went out.

        Raises NYQError when data is not empty and no byte was written (the reader not ready, or the
        port failed), with the code the write recorded.
        """
        if not data:
            return 0
        count = int(self._nyq.NYQWrite(self._fresh(), _library.byte_buffer(data), len(data)))
        if count <= 0:
            raise self._fail("NYQWrite of %d bytes" % len(data))
        return count

    def read(self, length: int) -> bytes:
        """Reads up to length raw bytes within the port's timeouts (NYQRead); b"" when none came."""
        buffer = (ctypes.c_ubyte * max(length, 1))()
        count = self._nyq.NYQRead(self.handle, buffer, length, None)
        return bytes(buffer[: max(count, 0)])

    def set_timeout(self, write_ms: int, read_ms: int) -> None:
        """Sets the write and read constants of the port's timeouts (0 selects 1000 ms)."""
        if not self._nyq.NYQSetTimeout(self._fresh(), write_ms, read_ms):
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
        handle = self._fresh()
        if not self._nyq.NYQConfigCOM(handle, int(restore), baud_rate, data_bits, parity, stop_bits, flow_control):
            raise self._fail("NYQConfigCOM")

    def reset_cts(self, rts_level: int) -> None:
        """Pulls RTS low and then sets it to rts_level (NYQResetCts)."""
        self._nyq.NYQResetCts(self.handle, rts_level)

    def control(self, code: int, data: Union[bytes, int, None] = None) -> bytes:
        """Sends the numbered command code (NYQControl) and returns the data of its answer.

        data: the request data, as the command takes it (commands.COMMANDS): nothing, one byte (an
        int or one byte), or a block of up to 65 535 bytes, whose length field the binding adds. The
        result is the answer's data bytes; for commands with a variable answer, without its length
        field. Codes 17 and 27 are download_firmware() and reset().
        """
        command = COMMANDS.get(code)
        request = command.request if command is not None else Request.NONE
        if isinstance(data, int):
            data = bytes([data])
        input_buffer = None
        if request == Request.BYTE and data:
            input_buffer = _library.byte_buffer(data[:1])
        elif request == Request.BLOCK and data is not None:
            if len(data) > 0xFFFF:
                raise ValueError("a request block holds at most 65535 bytes")
            input_buffer = _library.byte_buffer(len(data).to_bytes(2, "big") + data)
        output = (ctypes.c_ubyte * LARGEST_OUTPUT)()
        if not self._nyq.NYQControl(self._fresh(), code, input_buffer, output):
            raise self._fail("NYQControl(%d)" % code)
        if command is None or request in (Request.FIRMWARE, Request.RESET):
            return b""
        if command.answer_data is None:
            length = output[0] << 8 | output[1]
            return bytes(output[2 : 2 + length])
        return bytes(output[: command.answer_data])

    def reset(self) -> None:
        """Resets the reader: RTS low for 50 ms, then high and 1.5 s of settling (NYQControl code 27)."""
        if not self._nyq.NYQControl(self._fresh(), RESET_CODE, None, None):
            raise self._fail("NYQControl(27)")

    def get_config_word(self) -> bytes:
        """The reader's 128-byte configuration word (NYQGetconfigureWordRS232)."""
        word = (ctypes.c_ubyte * CONFIG_WORD_SIZE)()
        if not self._nyq.NYQGetconfigureWordRS232(self._fresh(), word):
            raise self._fail("NYQGetconfigureWordRS232")
        return bytes(word)

    def set_config_word(self, word: bytes) -> None:
        """Writes the reader's 128-byte configuration word (NYQSetconfigureWordRS232)."""
        if len(word) != CONFIG_WORD_SIZE:
            raise ValueError("the configuration word has 128 bytes, not %d" % len(word))
        if not self._nyq.NYQSetconfigureWordRS232(self._fresh(), _library.byte_buffer(word)):
            raise self._fail("NYQSetconfigureWordRS232")

    def download_firmware(
        self, path: str, file_format: int = FIRMWARE_HEX, progress: Optional[ProgressHandler] = None
    ) -> None:
        """Downloads firmware from an Intel HEX file or (FIRMWARE_BIN) a binary image (NYQControl code 17).

        progress, if given, receives each whole percentage on this thread while the call runs.
        """
        request, callback = _firmware_request(path, file_format, progress)
        handle = self._fresh()
        with self._card_events.host_callback():  # where the progress handler runs
            succeeded = self._nyq.NYQControl(handle, FIRMWARE_DOWNLOAD_CODE, ctypes.byref(request), None)
        del callback  # referenced until here: the library calls it only during the call
        if not succeeded:
            raise self._fail("the firmware download of %s" % path)

    def register(self, handler: CardEventHandler) -> None:
        """Calls handler(reader, event) on the library's watcher thread for every card event.

        event is a CardEvent: STATUS (readiness changed, and once after registration) or DATA (the
        reader started a frame: read it). A reader has one registration at a time: registering again
        before unregister() fails, as it does inside a callback of the reader; the registration
        records no code of its own, so its NYQError has code None. An exception in the handler is
        printed and dropped: it cannot cross the library.
        """
        callback = self._card_events.new(lambda event: handler(self, _event(event)))
        if not self._nyq.NYQRegisterISR(self._fresh(), callback.function, 0):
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
