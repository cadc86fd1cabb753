#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The library over RFC 2217 against pySerial's RFC 2217 client, on the same ser2net in the same run.

    python3 bench/rfc2217_bench.py --build build [--exchanges 500] [--records 200] [--rounds 3]

ser2net listens on a free port of the loopback with the reader emulator behind it (`nyq-sim run`, which
also supplies the modem lines). Each round opens the library's session (through ctypes, straight on
libNYQLib.so) and then pySerial's client, one after the other on the same server, and times in each:
back-to-back exchanges of command 5 (the input purge, the 5-byte command, the 6-byte answer), and a binary
firmware download (the start command, then each record and its acknowledgement). pySerial does what the
library does for each step: reset_input_buffer (a PURGE-DATA that waits for the server's answer), write,
read. The figures are the medians over the rounds, and each ratio is the library's over pySerial's.
"""
import argparse
import ctypes
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import serial  # python3-serial
except ImportError:
    sys.exit("rfc2217_bench.py needs pySerial: Debian's python3-serial, with the system's python3 "
             "(/usr/bin/python3 bench/rfc2217_bench.py) when another python3 comes first on PATH")

EXCHANGE = bytes([0x02, 0x05, 0x00, 0x00, 0x07])
DOWNLOAD_START = bytes([0x02, 0x09, 0x00, 0x00, 0x0B])
RECORD_LENGTH = 32
FIRMWARE_BIN = 1


class FirmwareRequest(ctypes.Structure):
    _fields_ = [("filePath", ctypes.c_char_p), ("fileFormat", ctypes.c_int32),
                ("progressCallback", ctypes.c_void_p), ("progressParam", ctypes.c_size_t)]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(build, folder, records):
    port = free_port()
    config = os.path.join(folder, "ser2net.yaml")
    with open(config, "w") as file:
        file.write("connection: &reader\n"
                   f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{port}\n"
                   "  connector: serialdev,/dev/ttyS0,9600n81,local\n")
    pid_file = os.path.join(folder, "ser2net.pid")
    # Debian gives /usr/sbin, where ser2net is, to the PATH of root only.
    ser2net = shutil.which("ser2net") or shutil.which("ser2net", path="/usr/sbin")
    if ser2net is None:
        sys.exit("rfc2217_bench.py needs ser2net (Debian's ser2net)")
    log = open(os.path.join(folder, "ser2net.log"), "w+")
    process = subprocess.Popen(
        [os.path.join(build, "tools", "nyq-sim"), "run", "--com", "1", "--download", "bin",
         "--download-records", str(records), "--", ser2net, "-u", "-n", "-d", "-c", config, "-P", pid_file],
        stdout=log, stderr=log)
    for _ in range(200):
        if process.poll() is not None:
            break
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return process, port, pid_file
        except OSError:
            time.sleep(0.05)
    # The log's folder goes with the run: what it holds is shown here.
    log.seek(0)
    sys.exit(f"ser2net did not listen on port {port} (nyq-sim's status: {process.poll()}):\n" + log.read())


def stop_server(process, pid_file):
    try:
        with open(pid_file) as file:
            os.kill(int(file.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        process.kill()
    process.wait(timeout=30)


def wait_until(condition, seconds=10.0):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            sys.exit("the reader did not become ready")
        time.sleep(0.05)


def library_round(nyq, name, exchanges, firmware_path, records):
    reader = nyq.NYQOpen(name.encode(), 115200, 0, 1000)
    if not reader:
        sys.exit("NYQOpen failed on " + name)
    wait_until(lambda: nyq.NYQGetStatus(reader) == 1)
    output = (ctypes.c_ubyte * 8)()
    start = time.perf_counter()
    for _ in range(exchanges):
        if nyq.NYQControl(reader, 5, None, output) != 1:
            sys.exit("NYQControl 5 failed")
    exchange_rate = exchanges / (time.perf_counter() - start)
    request = FirmwareRequest(firmware_path.encode(), FIRMWARE_BIN, None, 0)
    start = time.perf_counter()
    if nyq.NYQControl(reader, 17, ctypes.cast(ctypes.pointer(request), ctypes.c_void_p), output) != 1:
        sys.exit("the library's download failed")
    record_ms = (time.perf_counter() - start) * 1000 / records
    nyq.NYQClose(reader)
    return exchange_rate, record_ms


def pyserial_exchange(port, frame, purge=True):
    if purge:
        port.reset_input_buffer()
    port.write(frame)
    answer = port.read(6)
    if len(answer) != 6 or answer[3:5] != b"\x90\x00":
        sys.exit("pySerial: the reader's answer was " + answer.hex())


def pyserial_round(name, exchanges, image, records):
    port = serial.serial_for_url(name, baudrate=115200, timeout=1)
    port.rts = True
    wait_until(lambda: port.cts)
    start = time.perf_counter()
    for _ in range(exchanges):
        pyserial_exchange(port, EXCHANGE)
    exchange_rate = exchanges / (time.perf_counter() - start)
    # For scale only: the same without the purge, which the library never leaves out.
    start = time.perf_counter()
    for _ in range(exchanges):
        pyserial_exchange(port, EXCHANGE, purge=False)
    unpurged_rate = exchanges / (time.perf_counter() - start)
    start = time.perf_counter()
    pyserial_exchange(port, DOWNLOAD_START)
    for offset in range(0, len(image), RECORD_LENGTH):
        pyserial_exchange(port, image[offset:offset + RECORD_LENGTH])
    record_ms = (time.perf_counter() - start) * 1000 / records
    port.close()
    return exchange_rate, record_ms, unpurged_rate


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the Linux build tree (libNYQLib.so, nyq-sim)")
    parser.add_argument("--exchanges", type=int, default=500)
    parser.add_argument("--records", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    nyq = ctypes.CDLL(os.path.join(options.build, "src", "libNYQLib.so.0"))
    nyq.NYQOpen.restype = ctypes.c_void_p
    nyq.NYQOpen.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    for function in (nyq.NYQGetStatus, nyq.NYQClose):
        function.argtypes = [ctypes.c_void_p]
    nyq.NYQControl.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p, ctypes.c_void_p]

    with tempfile.TemporaryDirectory(prefix="nyq_rfc2217_bench_") as folder:
        firmware_path = os.path.join(folder, "firmware.bin")
        subprocess.run([os.path.join(options.build, "tools", "nyq-mkfirmware"), "bin", firmware_path,
                        "--records", str(options.records), "--length", str(RECORD_LENGTH)],
                       check=True, stdout=subprocess.DEVNULL)
        with open(firmware_path, "rb") as file:
            image = file.read()
        process, port, pid_file = start_server(options.build, folder, options.records)
        name = f"rfc2217://127.0.0.1:{port}"
        try:
            library, pyserial = [], []
            for _ in range(options.rounds):
                library.append(library_round(nyq, name, options.exchanges, firmware_path, options.records))
                pyserial.append(pyserial_round(name, options.exchanges, image, options.records))
        finally:
            stop_server(process, pid_file)

    def median(results, index):
        return statistics.median(result[index] for result in results)

    print(f"{'':24}{'library':>12}{'pySerial':>12}{'ratio':>8}")
    rates = (median(library, 0), median(pyserial, 0))
    print(f"{'exchanges per second':24}{rates[0]:12.0f}{rates[1]:12.0f}{rates[0] / rates[1]:8.2f}")
    records = (median(library, 1), median(pyserial, 1))
    print(f"{'ms per firmware record':24}{records[0]:12.3f}{records[1]:12.3f}{records[0] / records[1]:8.2f}")
    unpurged = median(pyserial, 2)
    print(f"{'(pySerial without purge)':24}{'':12}{unpurged:12.0f}{rates[0] / unpurged:8.2f}  exchanges per second")


if __name__ == "__main__":
    main()
