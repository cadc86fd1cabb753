// The LRC of a frame: the exclusive-or of its bytes.
#include "NYQLib.h"

extern "C" {

unsigned char NYQ_API NYQCalculateLRC(const unsigned char* data, int length) {
    if (data == nullptr || length < 1) {
        return 0;
    }
    unsigned char lrc = 0;
    for (int i = 0; i < length; ++i) {
        lrc = static_cast<unsigned char>(lrc ^ data[i]);
    }
    return lrc;
}

int NYQ_API NYQCheckDataValidity(const unsigned char* data, int length) {
    if (data == nullptr || length < 1) {
        return 0;
    }
    return NYQCalculateLRC(data, length) == 0 ? 1 : 0;
}

}  // extern "C"
