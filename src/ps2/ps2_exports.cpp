// SPDX-License-Identifier: MIT
// The three exported PS/2 functions. They keep no error code and take no lock: their results are
// their only report. A close while a command runs on another thread waits for that command, which
// ends with 0 at its next port access or pause (ps2/command_gate.h).
#include "NYQLib.h"
#include "ps2/nyq_ps2.h"
#include "ps2/ps2_channel_source.h"
#include "ps2/ps2_control.h"

using nyq::ps2::FromHandle;

extern "C" {

NYQPS2Handle NYQ_API NYQOpenPS2(void) {
    return nyq::ps2::ToHandle(nyq::ps2::OpenChannelForHost());
}

int NYQ_API NYQClosePS2(NYQPS2Handle channel) {
    nyq::CNYQPS2* ps2 = FromHandle(channel);
    if (ps2 == nullptr) {
        return 0;
    }
    // From the host's progress callback the command cannot be waited for: it closes the channel as
    // it ends.
    if (ps2->CloseFromItsOwnCommand()) {
        return 1;
    }
    ps2->Close();
    delete ps2;
    return 1;
}

int NYQ_API NYQControlPS2(NYQPS2Handle channel, unsigned int command, unsigned char* input,
                          unsigned char* output) {
    nyq::CNYQPS2* ps2 = FromHandle(channel);
    if (ps2 == nullptr) {
        return 0;
    }
    const bool done = ps2->BeginCommand() && nyq::ps2::ControlPS2(*ps2, command, input, output);
    // After EndCommand the channel may be gone (another thread's close); only the last command out of
    // a channel closed from inside its own command still owns it.
    if (ps2->EndCommand()) {
        ps2->Close();
        delete ps2;
    }
    return done ? 1 : 0;
}

}  // extern "C"
