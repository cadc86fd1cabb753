# SPDX-License-Identifier: MIT
"""Tests of the Python binding against the library it loads (NYQLIB_LIBRARY).

The tests of ReaderOnEmulator need a port whose far end is the reader emulator, named by
NYQLIB_TEST_PORT, and the binary firmware image that the emulator expects, NYQLIB_TEST_FIRMWARE;
run them under nyq-sim, or leave both unset to run only the tests without a reader. DataEvents runs
alone (-k DataEvents) against an emulator that sends the frame NYQLIB_TEST_DATA_FRAME on its own,
NotReady (-k NotReady) against one that never raises CTS (NYQLIB_TEST_NOT_READY=1).
NYQLIB_COMMAND_TABLE names the program that prints the library's command table (nyq_command_table).
"""

import enum
import errno
import gc
import os
import subprocess
import threading
import time
import unittest

import nyqlib

PORT = os.environ.get("NYQLIB_TEST_PORT")
FIRMWARE = os.environ.get("NYQLIB_TEST_FIRMWARE")
# The data of a frame that the emulator sends of its own accord about 2 s after the open, in hex.
DATA_FRAME = os.environ.get("NYQLIB_TEST_DATA_FRAME")
NOT_READY = os.environ.get("NYQLIB_TEST_NOT_READY")
COMMAND_TABLE = os.environ.get("NYQLIB_COMMAND_TABLE")


class WithoutReader(unittest.TestCase):
    def test_version_is_the_packages(self):
        major, minor = nyqlib.version()
        self.assertEqual(nyqlib.__version__.split(".")[:2], [str(major), str(minor)])

    def test_lrc_and_validity(self):
        self.assertEqual(nyqlib.calculate_lrc(b"\x02\x05\x00\x00"), 0x07)
        self.assertTrue(nyqlib.check_data_validity(b"\x02\x05\x00\x00\x07"))
        self.assertFalse(nyqlib.check_data_validity(b"\x02\x05\x00\x00\x06"))
        self.assertEqual(nyqlib.calculate_lrc(b""), 0)
        self.assertFalse(nyqlib.check_data_validity(b""))

    def test_a_port_that_no_name_matches_raises_open_error_without_code(self):
        with self.assertRaises(nyqlib.OpenError) as raised:
            nyqlib.Reader("COM11")
        self.assertIsNone(raised.exception.code)
        self.assertIsInstance(raised.exception, OSError)
        self.assertEqual(raised.exception.filename, "COM11")

    def test_open_error_is_an_os_error_with_the_cause(self):
        # A serial library's users catch OSError and read errno, strerror and filename.
        for port, cause in [("/no/such/port", errno.ENOENT), ("/dev/null", errno.ENOTTY)]:
            with self.subTest(port=port):
                with self.assertRaises(OSError) as raised:
                    nyqlib.Reader(port)
                error = raised.exception
                self.assertIsInstance(error, nyqlib.OpenError)
                self.assertEqual((error.errno, error.strerror, error.filename), (cause, os.strerror(cause), port))
                self.assertIn(os.strerror(cause), str(error))

    def test_codes_and_constants_are_int_enum_members_under_their_old_names_too(self):
        for member, value in [
            (nyqlib.ERR_BAD_RESPONSE, 9),
            (nyqlib.ERR_REFUSED, 11),
            (nyqlib.PARITY_EVEN, 1),
            (nyqlib.STOPBITS_1_5, 1),
            (nyqlib.FLOW_XONXOFF, 2),
            (nyqlib.EVENT_DATA, 1),
            (nyqlib.FIRMWARE_BIN, 1),
        ]:
            with self.subTest(member=member):
                self.assertIsInstance(member, enum.IntEnum)
                self.assertEqual(member, value)
        self.assertIs(nyqlib.ErrorCode(9), nyqlib.ERR_BAD_RESPONSE)
        self.assertEqual(nyqlib.ErrorCode.ERR_READ.symbol, "NYQ_ERR_READ")
        self.assertEqual(nyqlib.Parity.ODD, nyqlib.PARITY_ODD)
        self.assertIs(nyqlib.NYQError("NYQControl(0)", 8).code, nyqlib.ErrorCode.ERR_READ)

    @unittest.skipUnless(COMMAND_TABLE, "no program that prints the library's command table (NYQLIB_COMMAND_TABLE)")
    def test_command_table_is_the_librarys(self):
        listing = subprocess.run([COMMAND_TABLE], check=True, capture_output=True, text=True).stdout
        library = {}
        for line in listing.splitlines():
            code, request, answer = line.split()
            library[int(code)] = (request, answer)
        binding = {
            code: (command.request.value, "variable" if command.answer_data is None else str(command.answer_data))
            for code, command in nyqlib.COMMANDS.items()
        }
        for code in (nyqlib.commands.FIRMWARE_DOWNLOAD_CODE, nyqlib.commands.RESET_CODE):
            binding[code] = (binding[code][0], "none")
        self.assertEqual(binding, library)

    def test_error_carries_code_and_name(self):
        error = nyqlib.NYQError("NYQControl(0)", nyqlib.ERR_BAD_RESPONSE)
        self.assertEqual((error.code, error.name), (9, "NYQ_ERR_BAD_RESPONSE"))
        self.assertIn("NYQ_ERR_BAD_RESPONSE (9)", str(error))
        self.assertEqual(nyqlib.error_name(10), "code 10")

    def test_ps2_channel_fails_to_open_without_the_hardware_library(self):
        with self.assertRaises(nyqlib.OpenError):
            nyqlib.PS2Channel()


@unittest.skipUnless(PORT and FIRMWARE, "no reader emulator (NYQLIB_TEST_PORT, NYQLIB_TEST_FIRMWARE)")
class ReaderOnEmulator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reader = nyqlib.Reader(PORT)

    @classmethod
    def tearDownClass(cls):
        cls.reader.close()

    def setUp(self):
        self.reader.last_error = nyqlib.OK

    def test_ready_and_fixed_answers(self):
        self.assertTrue(self.reader.ready)
        self.assertEqual(repr(self.reader), "<nyqlib.Reader %r at 9600 baud, open>" % PORT)
        self.assertEqual(len(self.reader.control(0)), 4)
        self.assertEqual(self.reader.control(5), b"\x90\x00")
        self.assertEqual(len(self.reader.control(4, 1)), 2)

    def test_variable_answer_comes_without_its_length_field(self):
        # The emulator echoes a request block and answers code 7 (command byte 10h) with 10h to 13h.
        self.assertEqual(self.reader.control(14, b"\x01\x02\x03"), b"\x01\x02\x03")
        self.assertEqual(self.reader.control(7), b"\x10\x11\x12\x13")

    def test_failures_raise_with_the_sessions_code(self):
        for code, data, expected in [(25, None, nyqlib.ERR_BAD_COMMAND), (4, 5, nyqlib.ERR_BAD_PARAM)]:
            with self.subTest(code=code):
                with self.assertRaises(nyqlib.NYQError) as raised:
                    self.reader.control(code, data)
                self.assertEqual(raised.exception.code, expected)
                self.assertEqual(raised.exception.name, nyqlib.error_name(expected))
                self.assertEqual(self.reader.last_error, expected)

    def test_line_settings_refused_raise_without_a_code_left_by_an_earlier_call(self):
        # NYQConfigCOM records no code of its own: the exception carries none, not the one left.
        self.reader.last_error = nyqlib.ERR_WRITE
        with self.assertRaises(nyqlib.NYQError) as raised:
            self.reader.configure_port(9600, data_bits=9)
        self.assertEqual((raised.exception.code, raised.exception.name), (None, ""))
        self.assertTrue(self.reader.ready)

    def test_a_failure_carries_its_own_code_after_an_earlier_failure(self):
        with self.assertRaises(nyqlib.NYQError):
            self.reader.control(4, 5)  # leaves NYQ_ERR_BAD_PARAM
        with self.assertRaises(nyqlib.NYQError) as raised:
            self.reader.download_firmware(os.path.join(os.path.dirname(FIRMWARE), "no-such-firmware.hex"))
        self.assertIs(raised.exception.code, nyqlib.ERR_GENERAL)
        # A call that succeeds leaves no code behind.
        self.reader.control(0)
        self.assertIs(self.reader.last_error, nyqlib.OK)

    def test_configuration_word_round_trip(self):
        word = bytearray(self.reader.get_config_word())
        word[5] ^= 0xFF
        self.reader.set_config_word(bytes(word))
        self.assertEqual(self.reader.get_config_word(), bytes(word))
        with self.assertRaises(ValueError):
            self.reader.set_config_word(b"short")

    def test_firmware_download_reports_progress_to_100(self):
        seen = []
        self.reader.download_firmware(FIRMWARE, nyqlib.FIRMWARE_BIN, seen.append)
        self.assertEqual(seen[-1], 100)
        self.assertEqual(seen, sorted(seen))

    def test_card_event_callback_outlives_the_callers_references(self):
        events = []
        arrived = threading.Event()

        def handler(reader, event):
            events.append((reader, event))
            arrived.set()

        # The binding, not the caller, must keep the ctypes callback alive while it is registered.
        self.reader.register(handler)
        del handler
        gc.collect()
        try:
            self.assertTrue(arrived.wait(5), "no card event within 5 s")
        finally:
            self.reader.unregister()
        self.assertIs(events[0][0], self.reader)
        self.assertIs(events[0][1], nyqlib.CardEvent.STATUS)
        count = len(events)
        time.sleep(0.5)
        self.assertEqual(len(events), count, "a callback came after unregister returned")

    def test_a_failed_registration_raises_with_the_sessions_code(self):
        self.reader.register(lambda _reader, _event: None)
        try:
            # The registration records no code of its own: the exception carries none, not the one left.
            self.reader.last_error = nyqlib.ERR_BAD_PARAM
            held = self.reader._card_events.held()
            with self.assertRaises(nyqlib.NYQError) as raised:
                self.reader.register(lambda _reader, _event: None)
            self.assertEqual(raised.exception.operation, "NYQRegisterISR")
            self.assertEqual((raised.exception.code, raised.exception.name), (None, ""))
            self.assertEqual(self.reader._card_events.held(), held, "the refused callback is kept")
        finally:
            self.reader.unregister()

    def test_registering_again_and_again_keeps_only_callbacks_that_can_be_called(self):
        for _ in range(20):
            self.reader.register(lambda _reader, _event: None)
            self.reader.unregister()
        # The last one stopped, for the 500 ms a stop may leave a call of it running.
        self.assertLessEqual(self.reader._card_events.held(), 1)
        time.sleep(0.6)
        self.reader.register(lambda _reader, _event: None)
        try:
            self.assertEqual(self.reader._card_events.held(), 1)
        finally:
            self.reader.unregister()

    def test_unregister_inside_the_callback_does_nothing_and_keeps_it(self):
        events = []
        second = threading.Event()

        def handler(reader, event):
            events.append(event)
            if len(events) == 1:
                reader.unregister()  # refused by the library on its watcher thread
            else:
                second.set()

        self.reader.register(handler)
        del handler
        try:
            deadline = time.monotonic() + 5
            while not events and time.monotonic() < deadline:
                time.sleep(0.05)
            # Still registered, so a registration from here is refused; and the callback is kept past
            # the time a stopped one would be.
            time.sleep(0.6)
            with self.assertRaises(nyqlib.NYQError):
                self.reader.register(lambda _reader, _event: None)
            gc.collect()
            # RTS held low keeps the reader in reset: its readiness changes, which the watcher reports.
            self.reader.reset_cts(0)
            self.assertTrue(second.wait(5), "no card event after the refused unregister")
        finally:
            self.reader.unregister()
            self.reader.reset_cts(1)

    def test_a_callback_that_a_stop_left_running_stays_alive_until_it_returns(self):
        entered, release, returned = threading.Event(), threading.Event(), threading.Event()

        def slow_handler(_reader, _event):
            if entered.is_set():
                return
            entered.set()
            release.wait(10)
            returned.set()

        self.reader.register(slow_handler)
        del slow_handler
        self.assertTrue(entered.wait(5), "no card event within 5 s")
        self.reader.unregister()  # waits 500 ms for the callback, then leaves its thread to it
        # Newer registrations and the time after them do not let the running callback go.
        for _ in range(3):
            self.reader.register(lambda _reader, _event: None)
            self.reader.unregister()
        time.sleep(0.6)
        self.reader.register(lambda _reader, _event: None)
        self.reader.unregister()
        gc.collect()
        self.assertEqual(self.reader._card_events.held(), 2)
        release.set()
        self.assertTrue(returned.wait(5), "the left callback did not return")
        time.sleep(0.6)
        self.reader.register(lambda _reader, _event: None)
        self.reader.unregister()
        self.assertEqual(self.reader._card_events.held(), 1)


@unittest.skipUnless(PORT and DATA_FRAME, "no emulator sending a frame (NYQLIB_TEST_DATA_FRAME)")
class DataEvents(unittest.TestCase):
    def test_data_event_then_the_frame_is_read(self):
        data = bytes.fromhex(DATA_FRAME)
        arrived = threading.Event()
        with nyqlib.Reader(PORT) as reader:
            reader.register(lambda _reader, event: event == nyqlib.EVENT_DATA and arrived.set())
            try:
                self.assertTrue(arrived.wait(10), "no data event within 10 s")
            finally:
                reader.unregister()
            frame = reader.read(3 + len(data) + 1)
        self.assertEqual(frame[:3], b"\x02" + len(data).to_bytes(2, "big"))
        self.assertEqual(frame[3:-1], data)
        self.assertTrue(nyqlib.check_data_validity(frame))


@unittest.skipUnless(PORT and NOT_READY, "no emulator that stays not ready (NYQLIB_TEST_NOT_READY)")
class NotReady(unittest.TestCase):
    def test_a_write_that_moves_nothing_raises_with_its_code(self):
        with nyqlib.Reader(PORT) as reader:
            self.assertFalse(reader.ready)
            with self.assertRaises(nyqlib.NYQError) as raised:
                reader.write(b"\x02\x01\x00\x00\x03")
            # NYQWrite records no code when it sends nothing to a reader that is not ready.
            self.assertEqual((raised.exception.operation, raised.exception.code), ("NYQWrite of 5 bytes", None))
            self.assertEqual(reader.write(b""), 0)


@unittest.skipUnless(PORT, "no reader emulator (NYQLIB_TEST_PORT)")
class ContextManager(unittest.TestCase):
    def test_with_block_closes_the_reader(self):
        with nyqlib.Reader(PORT) as reader:
            self.assertTrue(reader.ready)
        with self.assertRaises(ValueError):
            reader.handle
        self.assertEqual(repr(reader), "<nyqlib.Reader %r at 9600 baud, closed>" % PORT)
        reader.close()  # a second close does nothing


if __name__ == "__main__":
    unittest.main()
