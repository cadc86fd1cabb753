# SPDX-License-Identifier: MIT
"""Loading NYQLib and declaring its exported functions to ctypes."""

import ctypes
import ctypes.util
import os
import sys
import sysconfig
from typing import Any, Optional

from .errors import OpenError

# The host's value handed back to callbacks: uintptr_t, as wide as a pointer.
NYQParam = ctypes.c_size_t

# Callbacks are __cdecl in every build, also where the exports are __stdcall (the 32-bit DLL).
CardEventCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, NYQParam)
ProgressCallback = ctypes.CFUNCTYPE(None, ctypes.c_int, NYQParam)


class FirmwareRequest(ctypes.Structure):
    """The record that NYQControl code 17 and NYQControlPS2 command 3 take."""

    _fields_ = [
        ("filePath", ctypes.c_char_p),
        ("fileFormat", ctypes.c_int32),
        ("progressCallback", ProgressCallback),
        ("progressParam", NYQParam),
    ]


_UCHAR_P = ctypes.POINTER(ctypes.c_ubyte)
_INT_P = ctypes.POINTER(ctypes.c_int)
_HANDLE = ctypes.c_void_p

# Every export: name, result type, argument types.
_PROTOTYPES = {
    "NYQOpen": (_HANDLE, [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]),
    "NYQClose": (ctypes.c_int, [_HANDLE]),
    "NYQRead": (ctypes.c_int, [_HANDLE, _UCHAR_P, ctypes.c_int, _INT_P]),
    "NYQWrite": (ctypes.c_int, [_HANDLE, _UCHAR_P, ctypes.c_int]),
    "NYQGetStatus": (ctypes.c_int, [_HANDLE]),
    "NYQSetTimeout": (ctypes.c_int, [_HANDLE, ctypes.c_int, ctypes.c_int]),
    "NYQConfigCOM": (ctypes.c_int, [_HANDLE] + [ctypes.c_int] * 6),
    "NYQResetCts": (None, [_HANDLE, ctypes.c_int]),
    "NYQGetLastError": (ctypes.c_int, [_HANDLE]),
    "NYQSetLastError": (ctypes.c_int, [_HANDLE, ctypes.c_int]),
    "NYQGetVersion": (ctypes.c_int, [_INT_P, _INT_P]),
    "NYQRegisterISR": (ctypes.c_int, [_HANDLE, CardEventCallback, NYQParam]),
    "NYQUnRegisterISR": (None, [_HANDLE]),
    "NYQCalculateLRC": (ctypes.c_ubyte, [_UCHAR_P, ctypes.c_int]),
    "NYQCheckDataValidity": (ctypes.c_int, [_UCHAR_P, ctypes.c_int]),
    "NYQControl": (ctypes.c_int, [_HANDLE, ctypes.c_uint, ctypes.c_void_p, _UCHAR_P]),
    "NYQGetconfigureWordRS232": (ctypes.c_int, [_HANDLE, _UCHAR_P]),
    "NYQSetconfigureWordRS232": (ctypes.c_int, [_HANDLE, _UCHAR_P]),
    "NYQOpenPS2": (_HANDLE, []),
    "NYQClosePS2": (ctypes.c_int, [_HANDLE]),
    "NYQControlPS2": (ctypes.c_int, [_HANDLE, ctypes.c_uint, ctypes.c_void_p, _UCHAR_P]),
}

# Exports that a library built without the PS/2 channel lacks.
_OPTIONAL = {"NYQOpenPS2", "NYQClosePS2", "NYQControlPS2"}


def _beside_prefix() -> Optional[str]:
    """libNYQLib.so.0 in the lib folder of a prefix that holds this package, if there is one.

    A package installed into a prefix (pip's --prefix or --user, or the library's own install tree)
    finds the library installed into the same prefix, also where the loader does not search it.
    """
    folders = ["lib"]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        folders.insert(0, os.path.join("lib", multiarch))
    prefix = os.path.dirname(os.path.abspath(__file__))
    while True:
        parent = os.path.dirname(prefix)
        if parent == prefix:
            return None
        prefix = parent
        for folder in folders:
            candidate = os.path.join(prefix, folder, "libNYQLib.so.0")
            if os.path.isfile(candidate):
                return candidate


def _default_path() -> str:
    override = os.environ.get("NYQLIB_LIBRARY")
    if override:
        return override
    if sys.platform == "win32":
        return "NYQLib.dll"
    return _beside_prefix() or ctypes.util.find_library("NYQLib") or "libNYQLib.so.0"


def load(path: Optional[str] = None) -> Any:
    """Loads NYQLib and declares its functions.

    path: the library file; by default the NYQLIB_LIBRARY environment variable, else NYQLib.dll on
    Windows; elsewhere libNYQLib.so.0 from the lib folder of a prefix that holds this package (see
    _beside_prefix), else from the system's library path. The 32-bit DLL is loaded
    with the standard calling convention (WinDLL), every other build with the C one.
    """
    path = path or _default_path()
    # The cause of a failed NYQOpen is the platform's: errno on POSIX, GetLastError() on Windows.
    # ctypes keeps a copy of it per thread for the libraries loaded with these flags.
    library: Any
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        library = ctypes.WinDLL(path, use_last_error=True)
    elif sys.platform == "win32":
        library = ctypes.CDLL(path, use_last_error=True)
    else:
        library = ctypes.CDLL(path, use_errno=True)
    for name, (result, arguments) in _PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            if name in _OPTIONAL:
                continue
            raise
        function.restype = result
        function.argtypes = arguments
    return library


_loaded: Optional[Any] = None


def library() -> Any:
    """The library loaded by the first call (see load)."""
    global _loaded
    if _loaded is None:
        _loaded = load()
    return _loaded


def clear_system_error() -> None:
    """Clears this thread's copy of errno (GetLastError() on Windows) before a call that may set it."""
    if sys.platform == "win32":
        ctypes.set_last_error(0)
    else:
        ctypes.set_errno(0)


def system_error() -> int:
    """The errno (GetLastError() on Windows) that the last call of the library left on this thread."""
    if sys.platform == "win32":
        return int(ctypes.get_last_error())
    return int(ctypes.get_errno())


def open_error(operation: str, cause: int, port: str) -> OpenError:
    """The exception for an open that gave no handle, with the cause from system_error()."""
    if sys.platform == "win32":
        return OpenError(operation, filename=port, windows_error=cause)
    return OpenError(operation, cause, port)


def byte_buffer(data: bytes) -> "ctypes.Array[ctypes.c_ubyte]":
    """A C array holding a copy of data."""
    return (ctypes.c_ubyte * max(len(data), 1)).from_buffer_copy(data.ljust(1, b"\0"))
