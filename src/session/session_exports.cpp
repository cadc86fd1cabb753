// SPDX-License-Identifier: MIT
// The exported RS232 session functions: each checks its handle and forwards to one operation.
#include "NYQLib.h"
#include "session/reader_open.h"
#include "session/session_reference.h"

using nyq::CNYQ;
using nyq::SessionReference;

extern "C" {

NYQHandle NYQ_API NYQOpen(const char* portName, int baudRate, int parity, int readTimeout) {
    return nyq::ToHandle(
        nyq::OpenReader(portName, baudRate, parity, readTimeout, nyq::platform::OsPlatform()));
}

int NYQ_API NYQClose(NYQHandle reader) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    // Closing from inside a callback would pull the session out from under the code that called the
    // host: refused, and said so. A second close of the same session has nothing left to do.
    if (session->IsInsideHostCallback()) {
        session->SetError(NYQ_ERR_REFUSED);
        return 0;
    }
    if (!session->BeginClose()) {
        return 0;
    }
    session->Close();
    // The last thread to leave the session frees it: this call, unless another is still inside.
    return 1;
}

int NYQ_API NYQRead(NYQHandle reader, unsigned char* buffer, int length, int* bytesRead) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    const int count = session->Read(buffer, length);
    if (bytesRead != nullptr) {
        *bytesRead = count;
    }
    return count;
}

int NYQ_API NYQWrite(NYQHandle reader, const unsigned char* data, int length) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session == nullptr || session->IsReady(false) != 1) {
        return 0;
    }
    return session->Write(data, length);
}

int NYQ_API NYQGetStatus(NYQHandle reader) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    return session == nullptr ? 0 : session->IsReady(true);
}

int NYQ_API NYQSetTimeout(NYQHandle reader, int writeTimeout, int readTimeout) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session == nullptr || writeTimeout < 0 || readTimeout < 0) {
        return 0;
    }
    return session->SetTimeout(writeTimeout, readTimeout) ? 1 : 0;
}

int NYQ_API NYQConfigCOM(NYQHandle reader, int restore, int baudRate, int dataBits, int parity, int stopBits,
                         int flowControl) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    return session->ConfigPort(restore, baudRate, dataBits, parity, stopBits, flowControl) ? 1 : 0;
}

void NYQ_API NYQResetCts(NYQHandle reader, int rtsLevel) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session != nullptr) {
        session->ResetCts(rtsLevel);
    }
}

int NYQ_API NYQGetLastError(NYQHandle reader) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    return session == nullptr ? NYQ_ERR_NOT_READY : session->GetError();
}

int NYQ_API NYQSetLastError(NYQHandle reader, int code) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    session->SetError(code);
    return 1;
}

int NYQ_API NYQGetVersion(int* major, int* minor) {
    if (major == nullptr || minor == nullptr) {
        return 0;
    }
    *major = NYQ_VERSION_MAJOR;
    *minor = NYQ_VERSION_MINOR;
    return 1;
}

int NYQ_API NYQRegisterISR(NYQHandle reader, CardEventCallback callback, NYQParam param) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    return session != nullptr && session->StartNotify(callback, param) ? 1 : 0;
}

void NYQ_API NYQUnRegisterISR(NYQHandle reader) {
    const SessionReference call(reader);
    CNYQ* session = call.Get();
    if (session != nullptr) {
        session->StopNotify();
    }
}

}  // extern "C"
