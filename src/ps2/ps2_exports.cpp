// SPDX-License-Identifier: MIT
// The three exported PS/2 functions. They keep no error code and take no lock: their results are
// their only report.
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
    return nyq::ps2::ControlPS2(*ps2, command, input, output) ? 1 : 0;
}

}  // extern "C"
