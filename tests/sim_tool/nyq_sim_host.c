// SPDX-License-Identifier: MIT
/*
 * A small host program in C, as a till's or a kiosk's would be, that the nyq-sim tests run under
 * `nyq-sim run`: it links the shared library, opens the port it is given and runs one scenario against
 * whatever reader is there, printing one line per check.
 *
 *   nyq_sim_host PORT SCENARIO [ARGS...]
 *
 *   ready HEX        the reader is ready, code 5 gives 90h 00h, code 0 gives the 4 bytes HEX
 *   not-ready        NYQGetStatus is 0 and a command fails with NYQ_ERR_NOT_READY
 *   config           the word reads, a new word is stored and reads back
 *   event HEX        a data event comes within 5 s and the frame then read carries the data HEX
 *   status-events N  N readiness events (the first comes at registration) arrive within 5 s
 *   error CODE       code 5 fails with the session error CODE (a reader that misbehaves)
 *   firmware FILE    a download of the Intel HEX file FILE succeeds
 *   exit N           opens and closes the port, then exits with N
 *
 * Exit status: 0 when every check passed, 1 when one failed, 2 on a usage error, 3 when the port does
 * not open.
 */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "NYQLib.h"

enum { kPassed = 0, kFailed = 1, kUsage = 2, kNoPort = 3 };

static int failures = 0;

static void Check(int passed, const char* what) {
    printf("%s: %s\n", passed ? "ok" : "FAILED", what);
    if (!passed) {
        ++failures;
    }
}

/* "11223344" into bytes; the count, or -1. */
static int ParseHex(const char* text, unsigned char* bytes, int size) {
    int count = 0;
    while (text[0] != '\0' && text[1] != '\0' && count < size) {
        unsigned value = 0;
        if (sscanf(text, "%2x", &value) != 1) {
            return -1;
        }
        bytes[count++] = (unsigned char)value;
        text += 2;
    }
    return text[0] == '\0' ? count : -1;
}

static void SleepMs(long ms) {
    struct timespec pause;
    pause.tv_sec = ms / 1000;
    pause.tv_nsec = (ms % 1000) * 1000000L;
    nanosleep(&pause, NULL);
}

static void Ready(NYQHandle reader, const char* expectedHex) {
    unsigned char expected[4];
    unsigned char out[4] = {0};
    Check(NYQGetStatus(reader) == 1, "NYQGetStatus reports the reader ready");
    Check(NYQControl(reader, 5, NULL, out) == 1 && out[0] == 0x90 && out[1] == 0x00, "code 5 gives 90 00");
    Check(ParseHex(expectedHex, expected, 4) == 4 && NYQControl(reader, 0, NULL, out) == 1 &&
              memcmp(out, expected, 4) == 0,
          "code 0 gives the reader's 4 bytes");
}

static void NotReady(NYQHandle reader) {
    unsigned char out[2];
    Check(NYQGetStatus(reader) == 0, "NYQGetStatus reports the reader not ready");
    Check(NYQControl(reader, 5, NULL, out) == 0 && NYQGetLastError(reader) == NYQ_ERR_NOT_READY,
          "code 5 fails with NYQ_ERR_NOT_READY");
}

static void Config(NYQHandle reader) {
    unsigned char word[128];
    unsigned char readBack[128];
    int i;
    Check(NYQGetconfigureWordRS232(reader, word) == 1, "the configuration word reads");
    for (i = 0; i < 128; ++i) {
        word[i] = (unsigned char)(0xFF - i);
    }
    Check(NYQSetconfigureWordRS232(reader, word) == 1, "a new configuration word is stored");
    Check(NYQGetconfigureWordRS232(reader, readBack) == 1 && memcmp(word, readBack, 128) == 0,
          "the stored word reads back");
}

/* Counted on the library's watcher thread, read on the main thread. */
static atomic_int dataEvents = 0;
static atomic_int statusEvents = 0;

static void NYQ_CALLBACK OnCardEvent(NYQHandle reader, int event, NYQParam param) {
    (void)reader;
    (void)param;
    if (event == NYQ_EVENT_DATA) {
        atomic_fetch_add(&dataEvents, 1);
    } else if (event == NYQ_EVENT_STATUS) {
        atomic_fetch_add(&statusEvents, 1);
    }
}

static void StatusEvents(NYQHandle reader, const char* countText) {
    const int wanted = atoi(countText);
    int waited = 0;
    Check(wanted > 0 && NYQRegisterISR(reader, OnCardEvent, 7) == 1, "the card-event callback is registered");
    while (atomic_load(&statusEvents) < wanted && waited < 5000) {
        SleepMs(20);
        waited += 20;
    }
    NYQUnRegisterISR(reader);
    Check(atomic_load(&statusEvents) >= wanted, "the readiness events come as CTS changes");
}

static void Event(NYQHandle reader, const char* dataHex) {
    unsigned char data[64];
    unsigned char frame[68];
    const int length = ParseHex(dataHex, data, 64);
    int waited = 0;
    int got = 0;
    Check(length > 0 && NYQRegisterISR(reader, OnCardEvent, 7) == 1, "the card-event callback is registered");
    while (atomic_load(&dataEvents) == 0 && waited < 5000) {
        SleepMs(20);
        waited += 20;
    }
    Check(atomic_load(&dataEvents) > 0, "a data event comes");
    got = NYQRead(reader, frame, length + 4, NULL);
    Check(got == length + 4 && frame[0] == 0x02 && frame[1] == 0 && frame[2] == length &&
              memcmp(frame + 3, data, (size_t)length) == 0 && NYQCheckDataValidity(frame, got) == 1,
          "the frame read after it carries the reader's data with a valid LRC");
    NYQUnRegisterISR(reader);
}

static void Error(NYQHandle reader, const char* codeText) {
    unsigned char out[2];
    const int code = atoi(codeText);
    char what[64];
    snprintf(what, sizeof what, "code 5 fails with session error %d", code);
    Check(NYQControl(reader, 5, NULL, out) == 0 && NYQGetLastError(reader) == code, what);
}

static void Firmware(NYQHandle reader, const char* path) {
    FirmwareRequest request;
    memset(&request, 0, sizeof request);
    request.filePath = path;
    request.fileFormat = NYQ_FIRMWARE_HEX;
    Check(NYQControl(reader, 17, (unsigned char*)&request, NULL) == 1, "the firmware download succeeds");
    Check(NYQControl(reader, 5, NULL, NULL) == 1, "the reader answers commands after it");
}

int main(int argc, char** argv) {
    NYQHandle reader;
    const char* scenario;
    const char* argument;
    if (argc < 3) {
        fprintf(stderr, "usage: nyq_sim_host PORT SCENARIO [ARGS...]\n");
        return kUsage;
    }
    scenario = argv[2];
    argument = argc > 3 ? argv[3] : "";
    reader = NYQOpen(argv[1], 115200, NYQ_PARITY_NONE, 500);
    if (reader == NULL) {
        printf("FAILED: NYQOpen(\"%s\") opens the port\n", argv[1]);
        return kNoPort;
    }
    if (strcmp(scenario, "ready") == 0) {
        Ready(reader, argument);
    } else if (strcmp(scenario, "not-ready") == 0) {
        NotReady(reader);
    } else if (strcmp(scenario, "config") == 0) {
        Config(reader);
    } else if (strcmp(scenario, "event") == 0) {
        Event(reader, argument);
    } else if (strcmp(scenario, "status-events") == 0) {
        StatusEvents(reader, argument);
    } else if (strcmp(scenario, "error") == 0) {
        Error(reader, argument);
    } else if (strcmp(scenario, "firmware") == 0) {
        Firmware(reader, argument);
    } else if (strcmp(scenario, "exit") != 0) {
        fprintf(stderr, "nyq_sim_host: no scenario %s\n", scenario);
        NYQClose(reader);
        return kUsage;
    }
    NYQClose(reader);
    if (strcmp(scenario, "exit") == 0) {
        return atoi(argument);
    }
    return failures == 0 ? kPassed : kFailed;
}
