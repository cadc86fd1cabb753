// SPDX-License-Identifier: MIT
/*
 * A first host program for NYQLib: opens a reader, tests its readiness, sends a command, reads and
 * writes the configuration word, listens for card events, downloads firmware with a progress report
 * and shows how failures are read from the session's error code.
 *
 *   nyq_example PORT [FIRMWARE.bin]       e.g. nyq_example COM3 reader.bin
 *
 * Build on Linux:   cc -o nyq_example nyq_example.c $(pkg-config --cflags --libs nyqlib)
 * Build with MinGW: i686-w64-mingw32-gcc -o nyq_example.exe nyq_example.c -Iinclude -Lbin -lNYQLib
 * Build with MSVC:  cl nyq_example.c NYQLib.lib
 * Exit status: 0 when every step worked, 1 when one failed (the message names the error code).
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* nanosleep */
#endif
#include <stdio.h>
#include <string.h>

#include "NYQLib.h"

/* The card-event callback runs on the library's watcher thread and the main thread reads what it
 * counted: the counters are atomic, with Windows' own interlocked calls there (every compiler for
 * Windows has them) and C11 atomics elsewhere. */
#ifdef _WIN32
#include <windows.h>
static void PauseMs(unsigned int ms) {
    Sleep(ms);
}
typedef volatile LONG EventCount;
static void CountEvent(EventCount* count) {
    InterlockedIncrement(count);
}
static int EventsCounted(EventCount* count) {
    return (int)InterlockedCompareExchange(count, 0, 0);
}
#else
#include <stdatomic.h>
#include <time.h>
static void PauseMs(unsigned int ms) {
    struct timespec pause;
    pause.tv_sec = (time_t)(ms / 1000);
    pause.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&pause, NULL);
}
typedef atomic_int EventCount;
static void CountEvent(EventCount* count) {
    atomic_fetch_add(count, 1);
}
static int EventsCounted(EventCount* count) {
    return atomic_load(count);
}
#endif

/* The names of the session's error codes, by value. */
static const char* ErrorName(int code) {
    static const char* const names[] = {"NYQ_OK",
                                        "NYQ_ERR_GENERAL",
                                        "NYQ_ERR_PORT_SETUP",
                                        "NYQ_ERR_BAD_COMMAND",
                                        "NYQ_ERR_BAD_PARAM",
                                        "NYQ_ERR_NOT_READY",
                                        "NYQ_ERR_NO_MEMORY",
                                        "NYQ_ERR_WRITE",
                                        "NYQ_ERR_READ",
                                        "NYQ_ERR_BAD_RESPONSE",
                                        "(10, never recorded)",
                                        "NYQ_ERR_REFUSED"};
    return code >= 0 && code <= NYQ_ERR_REFUSED ? names[code] : "(a value the host stored)";
}

static int Failed(NYQHandle reader, const char* what) {
    int code = NYQGetLastError(reader);
    printf("%s failed: error %d %s\n", what, code, ErrorName(code));
    return 1;
}

/* Callbacks are __cdecl (NYQ_CALLBACK); the card-event callback runs on the library's watcher thread. */
static EventCount statusEvents = 0;
static EventCount dataEvents = 0;
static void NYQ_CALLBACK OnCardEvent(NYQHandle reader, int event, NYQParam param) {
    (void)reader;
    (void)param;
    if (event == NYQ_EVENT_DATA) {
        CountEvent(&dataEvents); /* a frame waits: the host would NYQRead it now */
    } else {
        CountEvent(&statusEvents);
    }
}

static int lastPercent = -1;
static void NYQ_CALLBACK OnProgress(int percent, NYQParam param) {
    (void)param;
    if (lastPercent < 0 || percent / 25 != lastPercent / 25 || percent == 100) {
        printf("  firmware %d %%\n", percent);
    }
    lastPercent = percent;
}

static int Run(NYQHandle reader, const char* firmwarePath) {
    unsigned char version[4];
    unsigned char word[128];
    unsigned char again[128];
    int i;

    printf("reader ready: %s\n", NYQGetStatus(reader) ? "yes" : "no (CTS low)");

    if (!NYQRegisterISR(reader, OnCardEvent, (NYQParam)0)) {
        return Failed(reader, "NYQRegisterISR");
    }

    /* Code 0 answers with four data bytes. */
    if (!NYQControl(reader, 0, NULL, version)) {
        return Failed(reader, "NYQControl 0");
    }
    printf("command 0 answered %02X %02X %02X %02X\n", version[0], version[1], version[2], version[3]);

    /* The configuration word: read it, change one byte, write it back and read it again. */
    if (!NYQGetconfigureWordRS232(reader, word)) {
        return Failed(reader, "NYQGetconfigureWordRS232");
    }
    word[0] = (unsigned char)(word[0] ^ 0x01);
    if (!NYQSetconfigureWordRS232(reader, word) || !NYQGetconfigureWordRS232(reader, again)) {
        return Failed(reader, "writing the configuration word");
    }
    printf("configuration word written and read back: %s\n",
           memcmp(word, again, sizeof word) == 0 ? "same" : "differs");
    if (memcmp(word, again, sizeof word) != 0) {
        return 1;
    }

    /* A firmware download (code 17) reports its progress to the host's callback. */
    if (firmwarePath != NULL) {
        FirmwareRequest request;
        request.filePath = firmwarePath;
        request.fileFormat = NYQ_FIRMWARE_BIN;
        request.progressCallback = OnProgress;
        request.progressParam = (NYQParam)0;
        if (!NYQControl(reader, 17, (unsigned char*)&request, NULL)) {
            return Failed(reader, "the firmware download");
        }
        printf("firmware downloaded\n");
    }

    /* The watcher reports readiness once after registration; give it the time of one cycle. */
    for (i = 0; i < 20 && EventsCounted(&statusEvents) == 0; ++i) {
        PauseMs(100);
    }
    NYQUnRegisterISR(reader);
    printf("card events: %d status, %d data\n", EventsCounted(&statusEvents), EventsCounted(&dataEvents));
    if (EventsCounted(&statusEvents) == 0) {
        printf("no status event arrived\n");
        return 1;
    }

    /* A failure leaves its code in the session until another failure or NYQSetLastError. */
    if (NYQControl(reader, 25, NULL, NULL) || NYQGetLastError(reader) != NYQ_ERR_BAD_COMMAND) {
        printf("command 25 was not refused with NYQ_ERR_BAD_COMMAND\n");
        return 1;
    }
    printf("command 25 refused as expected: %s\n", ErrorName(NYQGetLastError(reader)));
    NYQSetLastError(reader, NYQ_OK);
    return 0;
}

int main(int argc, char** argv) {
    int major = 0;
    int minor = 0;
    NYQHandle reader;
    int status;

    if (argc < 2 || argc > 3) {
        printf("usage: nyq_example PORT [FIRMWARE.bin]\n");
        return 2;
    }
    NYQGetVersion(&major, &minor);
    printf("NYQLib %d.%d\n", major, minor);

    /* 9600 baud, no parity, 1000 ms read timeout; the open waits 1.5 s for the reader to settle. */
    reader = NYQOpen(argv[1], 9600, NYQ_PARITY_NONE, 1000);
    if (reader == NULL) {
        printf("%s could not be opened\n", argv[1]); /* no session, so no error code to read */
        return 1;
    }
    status = Run(reader, argc == 3 ? argv[2] : NULL);
    NYQClose(reader); /* stops the watcher, waits 1.5 s, closes the port */
    printf(status == 0 ? "example passed\n" : "example failed\n");
    return status;
}
