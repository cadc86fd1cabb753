// SPDX-License-Identifier: MIT
// The configuration-word exports: each checks its handle and runs one exchange on the session.
#include "NYQLib.h"
#include "protocol/config_word.h"
#include "session/session_reference.h"

extern "C" {

int NYQ_API NYQGetconfigureWordRS232(NYQHandle reader, unsigned char* word) {
    const nyq::SessionReference call(reader);
    nyq::CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    return nyq::protocol::ReadConfigWord(session->Link(), word) ? 1 : 0;
}

int NYQ_API NYQSetconfigureWordRS232(NYQHandle reader, const unsigned char* word) {
    const nyq::SessionReference call(reader);
    nyq::CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    return nyq::protocol::WriteConfigWord(session->Link(), word) ? 1 : 0;
}

}  // extern "C"
