// SPDX-License-Identifier: MIT
/*
 * NYQLib: driver library for NYQ card readers on an RS232 port or in the PS/2 keyboard line.
 *
 * The whole public interface of the library. Usable from C and C++.
 * Every function returns its result; nothing is thrown, printed or logged.
 * The cause of a failed RS232 call is the session's error code, read with NYQGetLastError.
 */
#ifndef NYQLIB_H
#define NYQLIB_H

#include <stdint.h>

/* Exports use the Windows standard calling convention on 32-bit Windows; the host's
 * callbacks use __cdecl there. Elsewhere there is only one convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define NYQ_API __stdcall
#define NYQ_CALLBACK __cdecl
#else
#define NYQ_API
#define NYQ_CALLBACK
#endif

/* The Windows DLL names its exports in its .def file; the shared library marks them. */
#if defined(_WIN32)
#define NYQ_PUBLIC
#elif defined(__GNUC__)
#define NYQ_PUBLIC __attribute__((visibility("default")))
#else
#define NYQ_PUBLIC
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Library version reported by NYQGetVersion. */
#define NYQ_VERSION_MAJOR 0
#define NYQ_VERSION_MINOR 8

/* Error codes kept per reader session, with what each means. This table is the one source of their
 * names and meanings: the README, NYQLib(3), nyqctl and the bindings are checked against it word for word
 * (scripts/check-error-table.py). */
#define NYQ_OK 0               /* no error */
#define NYQ_ERR_GENERAL 1      /* general failure (also: a failed exchange whose code was still 0) */
#define NYQ_ERR_PORT_SETUP 2   /* the port could not be opened, configured or have RTS raised */
#define NYQ_ERR_BAD_COMMAND 3  /* NYQControl was given a code that it does not build (25, 26, above 27) */
#define NYQ_ERR_BAD_PARAM 4    /* a command argument is missing or out of range */
#define NYQ_ERR_NOT_READY 5    /* the reader is not ready (CTS low, no override); also for a null handle */
#define NYQ_ERR_NO_MEMORY 6    /* a frame or answer buffer could not be allocated */
#define NYQ_ERR_WRITE 7        /* a write moved no byte */
#define NYQ_ERR_READ 8         /* a read delivered no byte */
#define NYQ_ERR_BAD_RESPONSE 9 /* an answer failed its checks (STX, LRC), or too few records acknowledged */
/* 10 is never recorded by the library. */
#define NYQ_ERR_REFUSED 11 /* a firmware download could not start, or NYQClose was refused in a callback */

/* Card events handed to a CardEventCallback. */
#define NYQ_EVENT_STATUS 0 /* the reader's readiness changed (and once after registration) */
#define NYQ_EVENT_DATA 1   /* the reader has started a frame (a 02h waits to be read) */

/* Parity codes of NYQOpen and NYQConfigCOM. Note: 1 is even and 2 is odd. */
#define NYQ_PARITY_NONE 0
#define NYQ_PARITY_EVEN 1
#define NYQ_PARITY_ODD 2
#define NYQ_PARITY_MARK 3
#define NYQ_PARITY_SPACE 4

/* Stop-bit codes of NYQConfigCOM. */
#define NYQ_STOPBITS_1 0
#define NYQ_STOPBITS_1_5 1
#define NYQ_STOPBITS_2 2

/* Flow-control codes of NYQConfigCOM. */
#define NYQ_FLOW_NONE 0
#define NYQ_FLOW_HARDWARE 1
#define NYQ_FLOW_XONXOFF 2

/* FirmwareRequest.fileFormat: 1 is a binary image file; any other value an Intel HEX file. */
#define NYQ_FIRMWARE_HEX 0
#define NYQ_FIRMWARE_BIN 1

/* Opaque handle of a reader on a COM port; null is the only invalid value. */
typedef struct NYQReader* NYQHandle;

/* Opaque handle of a reader in the PS/2 keyboard line; null is the only invalid value. */
typedef struct NYQPS2Channel* NYQPS2Handle;

/* Commands of NYQControlPS2, with the pointer that each needs. */
#define NYQ_PS2_READ_INFO 0         /* output: the reader's 4-byte information value */
#define NYQ_PS2_READ_CONFIG 1       /* output: the 128-byte configuration word */
#define NYQ_PS2_WRITE_CONFIG 2      /* input: the 128-byte configuration word */
#define NYQ_PS2_DOWNLOAD_FIRMWARE 3 /* input: a FirmwareRequest; the file is always a binary image */

/* The host's own value handed back to its callbacks: 32 bits wide in the 32-bit DLL,
 * pointer-sized in the 64-bit builds so that it can carry an address there. */
typedef uintptr_t NYQParam;

/* Called on the session's watcher thread (never on a thread of the host) with NYQ_EVENT_STATUS or
 * NYQ_EVENT_DATA; one callback of a session at a time. In NYQ_EVENT_DATA the watcher holds the port:
 * other threads' calls that use it wait until the callback returns. */
typedef void(NYQ_CALLBACK* CardEventCallback)(NYQHandle reader, int event, NYQParam param);

/* Called on the thread that called NYQControl code 17, during the download, with the progress in
 * percent. No report starts once NYQClose of the session has begun. */
typedef void(NYQ_CALLBACK* ProgressCallback)(int percent, NYQParam param);

/* The host's record for a firmware download (NYQControl code 17). */
typedef struct FirmwareRequest {
    const char* filePath;              /* the firmware file */
    int32_t fileFormat;                /* NYQ_FIRMWARE_BIN, or anything else for Intel HEX */
    ProgressCallback progressCallback; /* may be null */
    NYQParam progressParam;            /* passed unchanged to every report */
} FirmwareRequest;

/* Session. NYQOpen takes "COM1" to "COM10" (letter case ignored; on Linux COMn is /dev/ttyS{n-1}).
 * Builds for Linux and other POSIX systems also take an absolute device path ("/dev/ttyUSB0",
 * "/dev/serial/by-id/..."), opened with the same settings, timeouts and exclusive hold as COMn;
 * the Windows builds also take "\\.\COMn" for any n. Every build takes "rfc2217://HOST:PORT", a reader
 * behind a serial device server (RFC 2217; docs/network.md). Any other name gives null without touching a
 * port.
 *
 * Every export may be called from any thread. What each one may block on, and for how long at most, is
 * given with it ("the port" is the session's port lock, held by one call or the watcher's probe at a
 * time; "the command lock" is held by one NYQControl or configuration-word call at a time). Read and
 * write times follow the port's timeouts: a read of n bytes ends within 2 x the read timeout +
 * 500 ms x n, a write of n bytes within 400 ms x n + the write timeout. A call that is waiting, reading
 * or writing when NYQClose of its session begins ends at once, fails and records what a closed port
 * gives. Codes are recorded only where a line below names them. */

/* Opens the port, raises RTS and waits 1500 ms. Blocks on the system's open of the device, then 1500 ms.
 * Null on any failure (no session is left to read a code from); where the system keeps the cause:
 * errno on POSIX, GetLastError() on Windows (after a successful open either may hold any value):
 *   cause                                         errno            GetLastError()
 *   a name the library does not take, or null     EINVAL           ERROR_INVALID_NAME (123)
 *   baud rate or parity code out of range         EINVAL           ERROR_INVALID_PARAMETER (87)
 *   no such port or path                          ENOENT           ERROR_FILE_NOT_FOUND (2)
 *   the user may not open the port                EACCES           ERROR_ACCESS_DENIED (5)
 *   another program or session holds the port     EBUSY            ERROR_ACCESS_DENIED (5)
 *   no serial line (a file, a device of another   ENOTTY           the system's code for the driver
 *     class, a terminal without modem lines)
 *   settings the driver does not put into force   EINVAL           the system's code (SetCommState)
 *   no memory for the session or its locks        ENOMEM           ERROR_NOT_ENOUGH_MEMORY (8)
 *   a server's name that resolves to no address   EHOSTUNREACH     WSAHOST_NOT_FOUND (11001)
 *   a serial device server that is not there      ECONNREFUSED     WSAECONNREFUSED (10061)
 *   one that does not connect or answer in time   ETIMEDOUT        WSAETIMEDOUT (10060)
 *   one without the COM-PORT option (RFC 2217)    EPROTONOSUPPORT  WSAEPROTONOSUPPORT (10043)
 *   one that drops the connection (ser2net, while ECONNRESET       WSAECONNRESET (10054)
 *     another client holds the port)
 *   anything else the system refused              its own          its own
 * A POSIX device path that is no terminal (by the kernel's device class) is refused before it is
 * opened. A terminal gets back the settings it had before the open when the open fails and at
 * NYQClose. */
NYQ_PUBLIC NYQHandle NYQ_API NYQOpen(const char* portName, int baudRate, int parity, int readTimeout);
/* Ends the session: from its start, every call of the session fails at once, no callback of the session
 * starts, and transfers in progress end. It waits for a callback in progress up to 500 ms (then leaves
 * it to finish alone), for the command lock up to 10 000 ms, for the port up to 10 000 ms (not at all
 * while a data-event callback left running holds it), then 1500 ms, and up to 1000 ms for a cancelled
 * transfer to return: about 1.5 s in the usual case, 23.1 s at most. When it returns 1 the port is closed
 * (it opens again at once), and the library may be unloaded even while a callback of the session still
 * runs. Inside a callback of the session (either card event, a progress report) it is refused: 0 and
 * NYQ_ERR_REFUSED. The handle is invalid once it has returned 1. */
NYQ_PUBLIC int NYQ_API NYQClose(NYQHandle reader);
/* Waits for the port without a limit, then reads within the port's timeouts (a pending look-ahead byte
 * comes first). Records NYQ_ERR_READ when nothing came. */
NYQ_PUBLIC int NYQ_API NYQRead(NYQHandle reader, unsigned char* buffer, int length, int* bytesRead);
/* Tests readiness (the port waited for up to 10 000 ms), then waits for the port without a limit and
 * writes within the port's timeouts. Records NYQ_ERR_WRITE when nothing went out, nothing when not ready. */
NYQ_PUBLIC int NYQ_API NYQWrite(NYQHandle reader, const unsigned char* data, int length);
/* Waits for the port up to 50 ms (not ready when it is busy longer). Records nothing. */
NYQ_PUBLIC int NYQ_API NYQGetStatus(NYQHandle reader);
/* Both wait for the port without a limit. They record nothing. */
NYQ_PUBLIC int NYQ_API NYQSetTimeout(NYQHandle reader, int writeTimeout, int readTimeout);
NYQ_PUBLIC int NYQ_API NYQConfigCOM(NYQHandle reader, int restore, int baudRate, int dataBits, int parity,
                                    int stopBits, int flowControl);
/* Takes no lock; 50 ms with RTS low, then 1500 ms. Records nothing. */
NYQ_PUBLIC void NYQ_API NYQResetCts(NYQHandle reader, int rtsLevel);
/* These four never block. */
NYQ_PUBLIC int NYQ_API NYQGetLastError(NYQHandle reader);
NYQ_PUBLIC int NYQ_API NYQSetLastError(NYQHandle reader, int code);
NYQ_PUBLIC int NYQ_API NYQGetVersion(int* major, int* minor);

/* Card-event notification. Both wait while another thread registers or stops the session's watcher;
 * NYQUnRegisterISR then waits up to 500 ms for a callback in progress (and leaves it to finish alone)
 * and a few ms for the watcher's current step. Inside a callback of the session both are refused
 * (0; nothing), and they record nothing. */
NYQ_PUBLIC int NYQ_API NYQRegisterISR(NYQHandle reader, CardEventCallback callback, NYQParam param);
NYQ_PUBLIC void NYQ_API NYQUnRegisterISR(NYQHandle reader);

/* Frames. These never block. */
NYQ_PUBLIC unsigned char NYQ_API NYQCalculateLRC(const unsigned char* data, int length);
NYQ_PUBLIC int NYQ_API NYQCheckDataValidity(const unsigned char* data, int length);

/* Commands: code 0 to 27 (see the command table); input and output as the command needs them.
 * Waits for the command lock without a limit (inside the data-event callback not at all), tests
 * readiness (the port up to 10 000 ms), then writes the frame and reads the answer within the port's
 * timeouts, up to as many reads as the command allows. The reset (code 27) takes 1550 ms; a firmware
 * download (code 17) holds the port for the whole transfer, each record acknowledged within 4 reads of
 * at most 8200 ms, and calls its progress callback on this thread. Records NYQ_ERR_GENERAL,
 * NYQ_ERR_BAD_COMMAND, NYQ_ERR_BAD_PARAM, NYQ_ERR_NOT_READY (not ready, or the session is closing: a download
 * that the close cut short at its next record), NYQ_ERR_NO_MEMORY, NYQ_ERR_WRITE, NYQ_ERR_READ,
 * NYQ_ERR_BAD_RESPONSE and NYQ_ERR_REFUSED (a download that could not start). */
NYQ_PUBLIC int NYQ_API NYQControl(NYQHandle reader, unsigned int commandCode, unsigned char* input,
                                  unsigned char* output);

/* The reader's 128-byte configuration word. A null word pointer is refused with NYQ_ERR_BAD_PARAM.
 * They block and record as a command of NYQControl does. */
NYQ_PUBLIC int NYQ_API NYQGetconfigureWordRS232(NYQHandle reader, unsigned char* word);
NYQ_PUBLIC int NYQ_API NYQSetconfigureWordRS232(NYQHandle reader, const unsigned char* word);

/* The PS/2 keyboard line. These keep no error code: 1 is success, 0 failure. At most one channel is
 * open in a process, and one NYQControlPS2 runs at a time in the whole process. They take no lock and
 * start no thread; the keyboard hook's callback runs on a thread of TVicHW32's choosing, the progress
 * callback of a firmware download on the thread that called NYQControlPS2. */

/* Loads TVicHW32.dll (Windows) and opens it; blocks only in TVicHW32's own calls. Null when it cannot
 * be had, or while another channel is open. */
NYQ_PUBLIC NYQPS2Handle NYQ_API NYQOpenPS2(void);
/* 1, and the handle is gone; 0 for a null handle. A command that another thread runs on the channel
 * ends with 0 at its next port access or 20 ms pause, and the close waits for it: at most 20 ms, or
 * as long as the host's progress callback that is running then, or the reading of the firmware file,
 * takes. Then TVicHW32's UnhookKeyboard and CloseTVicHW32, and NYQOpenPS2 works again at once. Called
 * from a progress callback of a command on this channel, it returns 1 at once: that command ends with
 * 0 at its next port access and closes the channel as it returns. */
NYQ_PUBLIC int NYQ_API NYQClosePS2(NYQPS2Handle channel);
/* Blocks on the line, each wait bounded: a byte waits for the controller about 1.02 s at most (4096
 * status reads, then 51 pauses of 20 ms), an answer 1.02 s (characters) or 2.02 s (the word's scan
 * codes), a firmware record up to 101 sendings, each with its 1.02 s answer wait. Progress reports
 * run on the calling thread. 0 as soon as the channel is being closed. */
NYQ_PUBLIC int NYQ_API NYQControlPS2(NYQPS2Handle channel, unsigned int command, unsigned char* input,
                                     unsigned char* output);

#ifdef __cplusplus
}
#endif

#endif /* NYQLIB_H */
