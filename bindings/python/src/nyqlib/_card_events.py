# SPDX-License-Identifier: MIT
"""The card-event callbacks that a Reader has handed to the library, each kept while it can be called.

A stop (NYQUnRegisterISR, NYQClose) waits up to 500 ms for a readiness callback that is running and
then leaves its thread to finish it alone: only that call can outlive the stop, and after it no other
call of the stopped callback is made. So a Reader keeps its current callback, every stopped one while
a call of it is still running, and the last stopped one for 500 ms after its stop and its last return,
which covers a call that is about to enter Python. Everything older is dropped, so a host that
registers again and again holds a bounded number of callbacks.
"""

import contextlib
import threading
import time
from typing import Callable, Dict, Iterator, List, Optional

from . import _library

# How long a stop waits for a running readiness callback, and so how long the last stopped callback
# is kept after its stop and after its last return.
STOP_WAIT_S = 0.5


class _Callback:
    """One ctypes callback given to NYQRegisterISR, and whether a call of it may still be running."""

    def __init__(self, events: "CardEvents", handler: Callable[[int], None]) -> None:
        self.running = 0
        self.quiet_since: Optional[float] = None  # from its stop on: the stop's or the last return's time
        self.function = _library.CardEventCallback(lambda _handle, event, _param: events.call(self, handler, event))


class CardEvents:
    """The callbacks of one Reader: the registered one and those that a stop may still be running."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._current: Optional[_Callback] = None
        self._stopped: List[_Callback] = []
        # The threads inside one of this reader's callbacks, with their depth: the library refuses to
        # stop the watcher from there (and from inside a firmware download's progress).
        self._inside: Dict[int, int] = {}

    def new(self, handler: Callable[[int], None]) -> _Callback:
        """A callback for handler(event), not yet registered: dropped unless registered() follows."""
        with self._lock:
            self._drop_uncallable()
        return _Callback(self, handler)

    def registered(self, callback: _Callback) -> None:
        """The library took callback. It takes one only when none is registered, so a current one was stopped."""
        with self._lock:
            if self._current is not None:
                self._stop_current()
            self._current = callback
            self._drop_uncallable()

    def stopped(self) -> None:
        """The library stopped the watcher: the current callback is called no more once its call returns."""
        with self._lock:
            if self._current is not None:
                self._stop_current()
            self._drop_uncallable()

    def inside_callback(self) -> bool:
        """Whether this thread is in a callback of the reader, where the library refuses to stop the watcher."""
        with self._lock:
            return threading.get_ident() in self._inside

    @contextlib.contextmanager
    def host_callback(self) -> Iterator[None]:
        """Marks this thread as in a callback of the reader for a with block (a firmware download's progress)."""
        thread = threading.get_ident()
        with self._lock:
            self._inside[thread] = self._inside.get(thread, 0) + 1
        try:
            yield
        finally:
            with self._lock:
                depth = self._inside.pop(thread) - 1
                if depth:
                    self._inside[thread] = depth

    def held(self) -> int:
        """How many callbacks are kept alive."""
        with self._lock:
            return len(self._stopped) + (self._current is not None)

    def call(self, callback: _Callback, handler: Callable[[int], None], event: int) -> None:
        with self._lock:
            callback.running += 1
        try:
            with self.host_callback():
                handler(event)
        finally:
            with self._lock:
                callback.running -= 1
                if callback.quiet_since is not None:
                    callback.quiet_since = time.monotonic()

    def _stop_current(self) -> None:
        assert self._current is not None
        self._current.quiet_since = time.monotonic()
        self._stopped.append(self._current)
        self._current = None

    def _drop_uncallable(self) -> None:
        now = time.monotonic()
        last = self._stopped[-1] if self._stopped else None
        self._stopped = [
            callback
            for callback in self._stopped
            if callback.running
            or (callback is last and callback.quiet_since is not None and now - callback.quiet_since < STOP_WAIT_S)
        ]

