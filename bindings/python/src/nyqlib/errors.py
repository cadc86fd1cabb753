# SPDX-License-Identifier: MIT
"""The session's error codes and the exceptions that carry them."""

import ctypes
import enum
import os
from typing import Optional


class ErrorCode(enum.IntEnum):
    """The session's error codes, as NYQGetLastError reports them (10 is never recorded)."""

    OK = 0
    ERR_GENERAL = 1
    ERR_PORT_SETUP = 2
    ERR_BAD_COMMAND = 3
    ERR_BAD_PARAM = 4
    ERR_NOT_READY = 5
    ERR_NO_MEMORY = 6
    ERR_WRITE = 7
    ERR_READ = 8
    ERR_BAD_RESPONSE = 9
    ERR_REFUSED = 11

    @property
    def symbol(self) -> str:
        """The name that the C header gives the code ("NYQ_ERR_READ")."""
        return "NYQ_" + self.name

    @property
    def meaning(self) -> str:
        """What the code means, in the C header's words."""
        return _MEANINGS[self]


# The header's comment on each code, word for word (a test compares the two).
_MEANINGS = {
    ErrorCode.OK: "no error",
    ErrorCode.ERR_GENERAL: "general failure (also: a failed exchange whose code was still 0)",
    ErrorCode.ERR_PORT_SETUP: "the port could not be opened, configured or have RTS raised",
    ErrorCode.ERR_BAD_COMMAND: "NYQControl was given a code that it does not build (25, 26, above 27)",
    ErrorCode.ERR_BAD_PARAM: "a command argument is missing or out of range",
    ErrorCode.ERR_NOT_READY: "the reader is not ready (CTS low, no override); also for a null handle",
    ErrorCode.ERR_NO_MEMORY: "a frame or answer buffer could not be allocated",
    ErrorCode.ERR_WRITE: "a write moved no byte",
    ErrorCode.ERR_READ: "a read delivered no byte",
    ErrorCode.ERR_BAD_RESPONSE: "an answer failed its checks (STX, LRC), or too few records acknowledged",
    ErrorCode.ERR_REFUSED: "a firmware download could not start, or NYQClose was refused in a callback",
}

OK = ErrorCode.OK
ERR_GENERAL = ErrorCode.ERR_GENERAL
ERR_PORT_SETUP = ErrorCode.ERR_PORT_SETUP
ERR_BAD_COMMAND = ErrorCode.ERR_BAD_COMMAND
ERR_BAD_PARAM = ErrorCode.ERR_BAD_PARAM
ERR_NOT_READY = ErrorCode.ERR_NOT_READY
ERR_NO_MEMORY = ErrorCode.ERR_NO_MEMORY
ERR_WRITE = ErrorCode.ERR_WRITE
ERR_READ = ErrorCode.ERR_READ
ERR_BAD_RESPONSE = ErrorCode.ERR_BAD_RESPONSE
ERR_REFUSED = ErrorCode.ERR_REFUSED


def _known(code: int) -> Optional[ErrorCode]:
    try:
        return ErrorCode(code)
    except ValueError:
        return None


def error_name(code: int) -> str:
    """The name of an error code ("NYQ_ERR_READ"), or "code N" for one the library never records."""
    known = _known(code)
    return known.symbol if known is not None else "code %d" % code


def error_meaning(code: int) -> str:
    """What an error code means, or "" for one the library never records."""
    known = _known(code)
    return known.meaning if known is not None else ""


class NYQError(Exception):
    """A call of the library failed.

    code: the error code that the failing call recorded in the session, as an ErrorCode where the
    library knows it; None where there is none: a failed open (no session), every PS/2 call (the
    channel keeps no code), and the calls that record no code of their own (NYQConfigCOM,
    NYQSetTimeout, NYQRegisterISR). name: the code's name, or ""; operation: what was called.
    """

    def __init__(self, operation: str, code: Optional[int] = None) -> None:
        self.operation = operation
        known = _known(code) if code is not None else None
        self.code: Optional[int] = known if known is not None else code
        self.name = error_name(code) if code is not None else ""
        if code is None:
            message = "%s failed" % operation
        else:
            message = "%s failed: %s (%d): %s" % (operation, self.name, code, error_meaning(code))
        super().__init__(message)


class OpenError(NYQError, OSError):
    """NYQOpen or NYQOpenPS2 returned no handle, so there is no session and no error code.

    It is an OSError, as a serial library's users expect of a port that will not open: errno holds
    the cause the library left (errno on POSIX, GetLastError() on Windows, mapped to an errno there
    and kept in winerror), strerror its text and filename the port. errno is None where the library
    gave no cause (the PS/2 channel).
    """

    def __init__(
        self, operation: str, error_number: int = 0, filename: Optional[str] = None, windows_error: int = 0
    ) -> None:
        NYQError.__init__(self, operation)
        # OSError keeps errno, strerror and filename from its own arguments.
        if windows_error:
            OSError.__init__(self, None, _windows_message(windows_error), filename, windows_error)
        elif error_number:
            OSError.__init__(self, error_number, os.strerror(error_number), filename)
        else:
            OSError.__init__(self, None, None, filename)

    def __str__(self) -> str:
        if self.strerror is None:
            return "%s failed" % self.operation
        return "%s failed: [Errno %s] %s" % (self.operation, self.errno, self.strerror)


def _windows_message(code: int) -> str:
    """The system's text for a Windows error code."""
    format_error = getattr(ctypes, "FormatError", None)
    return str(format_error(code)).strip() if format_error is not None else "Windows error %d" % code
