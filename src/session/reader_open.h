// SPDX-License-Identifier: MIT
// The whole of NYQOpen behind a seam: tests and tools open readers on a platform of their choosing
// (the simulated devices) through the same code that the export runs on the system's own.
#pragma once

#include "platform/platform.h"
#include "session/nyq_session.h"

namespace nyq {

// The port index of "COM1" to "COM10", letter case ignored; -1 for any other name and for null.
int MatchPortName(const char* portName);

// An open session, or null: no session is left behind and, for an unmatched name, no port is touched.
// On null the cause is in the platform's SystemError (errno, GetLastError), set on every path.
// A name that is no COMn opens the device it names where the platform takes device paths (POSIX:
// an absolute path; Windows: \\.\COMn), or the serial device server of an "rfc2217://HOST:PORT" name;
// any other name matches no port.
CNYQ* OpenReader(const char* portName, int baudRate, int parity, int readTimeout,
                 platform::Platform& platform);

inline NYQHandle ToHandle(CNYQ* session) {
    return reinterpret_cast<NYQHandle>(session);
}
inline CNYQ* FromHandle(NYQHandle handle) {
    return reinterpret_cast<CNYQ*>(handle);
}

}  // namespace nyq
