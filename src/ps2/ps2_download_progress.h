// SPDX-License-Identifier: MIT
// The progress of a firmware download over the keyboard line, as the host's callback sees it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NYQLib.h"

namespace nyq::ps2 {

// Fixed reports while the image is read and the reader gets ready, and at the end.
constexpr int kProgressStarting = 0;
constexpr int kProgressSizeKnown = 2;
constexpr int kProgressFileOpen = 4;
constexpr int kProgressImageRead = 6;
constexpr int kProgressReaderReady = 10;
constexpr int kProgressRecordsDone = 99;
constexpr int kProgressFinished = 100;

// The report after a record: 10 + position * 88 / size, truncated, rising to 98 at the end of the
// image. The product is taken in 64 bits, so an image of more than 24 MB gives the same climb as a
// small one instead of an overflow; wherever the 32-bit product does not overflow the value is the same.
constexpr int RecordProgress(size_t position, size_t size) {
    return kProgressReaderReady + static_cast<int>(static_cast<uint64_t>(position) * 88u / size);
}

// Reports to the host's callback, if it gave one, on the calling thread.
class Ps2Progress {
  public:
    Ps2Progress(ProgressCallback callback, NYQParam param) : callback(callback), param(param) {}
    void Report(int percent) const {
        if (callback != nullptr) {
            callback(percent, param);
        }
    }

  private:
    ProgressCallback callback;
    NYQParam param;
};

}  // namespace nyq::ps2
