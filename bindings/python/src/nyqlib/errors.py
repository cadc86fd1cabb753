# SPDX-License-Identifier: MIT
"""The session's error codes and the exception that carries them."""

from typing import Optional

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

_NAMES = {
    OK: ("NYQ_OK", "no error"),
    ERR_GENERAL: ("NYQ_ERR_GENERAL", "general failure (also: a failed exchange whose code was still 0)"),
    ERR_PORT_SETUP: ("NYQ_ERR_PORT_SETUP", "the port could not be opened, configured or have RTS raised"),
    ERR_BAD_COMMAND: ("NYQ_ERR_BAD_COMMAND", "NYQControl was given a code that it does not build (25, 26, above 27)"),
    ERR_BAD_PARAM: ("NYQ_ERR_BAD_PARAM", "a command argument is missing or out of range"),
    ERR_NOT_READY: ("NYQ_ERR_NOT_READY", "the reader is not ready (CTS low, no override); also for a null handle"),
    ERR_NO_MEMORY: ("NYQ_ERR_NO_MEMORY", "a frame or answer buffer could not be allocated"),
    ERR_WRITE: ("NYQ_ERR_WRITE", "a write moved no byte"),
    ERR_READ: ("NYQ_ERR_READ", "a read delivered no byte"),
    ERR_BAD_RESPONSE: ("NYQ_ERR_BAD_RESPONSE", "an answer failed its checks (STX, LRC), or too few records acknowledged"),
    ERR_REFUSED: ("NYQ_ERR_REFUSED", "a firmware download could not start"),
}


def error_name(code: int) -> str:
    """The name of an error code ("NYQ_ERR_READ"), or "code N" for one the library never records."""
    return _NAMES.get(code, ("code %d" % code, ""))[0]


def error_meaning(code: int) -> str:
    """What an error code means, or "" for one the library never records."""
    return _NAMES.get(code, ("", ""))[1]


class NYQError(Exception):
    """A call of the library failed.

    code: the session's error code after the failure (None where there is no session: a failed
    open, and every PS/2 call, which keeps no code); name: its name; operation: what was called.
    """

    def __init__(self, operation: str, code: Optional[int] = None) -> None:
        self.operation = operation
        self.code = code
        self.name = error_name(code) if code is not None else ""
        if code is None:
            message = "%s failed" % operation
        else:
            message = "%s failed: %s (%d): %s" % (operation, self.name, code, error_meaning(code))
        super().__init__(message)


class OpenError(NYQError):
    """NYQOpen or NYQOpenPS2 returned no handle, so there is no session and no error code."""
