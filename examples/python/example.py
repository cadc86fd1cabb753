#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A first Python host for NYQLib, the same steps as examples/c: open, readiness, a command, the
configuration word, card events, a firmware download with progress, and the error codes.

    pip install ./bindings/python
    python3 examples/python/example.py PORT [FIRMWARE.bin]

Exit status: 0 when every step worked, 1 when one failed (the message names the error code).
"""

import sys
import threading

import nyqlib


def run(reader: nyqlib.Reader, firmware_path: "str | None") -> None:
    print("reader ready:", "yes" if reader.ready else "no (CTS low)")

    status_event = threading.Event()
    events = {nyqlib.EVENT_STATUS: 0, nyqlib.EVENT_DATA: 0}

    def on_card_event(_reader: nyqlib.Reader, event: int) -> None:
        # On the library's watcher thread; on EVENT_DATA a frame waits to be read with reader.read().
        events[event] += 1
        if event == nyqlib.EVENT_STATUS:
            status_event.set()

    reader.register(on_card_event)

    print("command 0 answered", reader.control(0).hex(" "))

    word = bytearray(reader.get_config_word())
    word[0] ^= 0x01
    reader.set_config_word(bytes(word))
    same = reader.get_config_word() == bytes(word)
    print("configuration word written and read back:", "same" if same else "differs")
    if not same:
        raise SystemExit(1)

    if firmware_path:
        last = [-1]

        def on_progress(percent: int) -> None:
            if percent // 25 != last[0] // 25 or percent == 100:
                print("  firmware %d %%" % percent)
            last[0] = percent

        reader.download_firmware(firmware_path, nyqlib.FIRMWARE_BIN, on_progress)
        print("firmware downloaded")

    # The watcher reports readiness once after registration.
    status_event.wait(2.0)
    reader.unregister()
    print("card events: %d status, %d data" % (events[nyqlib.EVENT_STATUS], events[nyqlib.EVENT_DATA]))
    if not status_event.is_set():
        raise SystemExit(1)

    # A failure raises NYQError with the session's code, which stays until cleared.
    try:
        reader.control(25)
    except nyqlib.NYQError as error:
        print("command 25 refused as expected:", error.name)
        if error.code != nyqlib.ERR_BAD_COMMAND:
            raise SystemExit(1)
    else:
        raise SystemExit(1)
    reader.last_error = nyqlib.OK


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print("usage: example.py PORT [FIRMWARE.bin]")
        return 2
    print("NYQLib %d.%d" % nyqlib.version())
    try:
        # 9600 baud, no parity, 1000 ms read timeout; the open waits 1.5 s, the close another 1.5 s.
        with nyqlib.Reader(sys.argv[1], 9600, nyqlib.PARITY_NONE, 1000) as reader:
            run(reader, sys.argv[2] if len(sys.argv) == 3 else None)
    except nyqlib.NYQError as error:
        print(error)
        return 1
    print("example passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
