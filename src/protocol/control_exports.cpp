// SPDX-License-Identifier: MIT
// NYQControl: checks its handle and runs the command on the session.
#include "NYQLib.h"
#include "protocol/control.h"
#include "session/session_reference.h"

extern "C" {

int NYQ_API NYQControl(NYQHandle reader, unsigned int commandCode, unsigned char* input,
                       unsigned char* output) {
    const nyq::SessionReference call(reader);
    nyq::CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    return nyq::protocol::RunControl(*session, commandCode, input, output) ? 1 : 0;
}

}  // extern "C"
