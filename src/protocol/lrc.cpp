// SPDX-License-Identifier: MIT
// The exported LRC functions, over the frame codec's.
#include "NYQLib.h"
#include "protocol/frame.h"

extern "C" {

unsigned char NYQ_API NYQCalculateLRC(const unsigned char* data, int length) {
    if (data == nullptr || length < 1) {
        return 0;
    }
    return nyq::protocol::Lrc(data, static_cast<size_t>(length));
}

int NYQ_API NYQCheckDataValidity(const unsigned char* data, int length) {
    if (data == nullptr || length < 1) {
        return 0;
    }
    return nyq::protocol::HasValidLrc(data, static_cast<size_t>(length)) ? 1 : 0;
}

}  // extern "C"
