// SPDX-License-Identifier: MIT
#include "firmware/download_progress.h"

namespace nyq::firmware {
namespace {

// The share of the scale that the records fill, from 15 to 98.
constexpr double kTransferSpan = 83.0;

// Single-precision addition. The store through a volatile drops any excess precision that the
// compiler may keep in a register (x87), so the reports are the same on every build.
float AddSingle(float a, float b) {
    volatile float sum = a + b;
    return sum;
}

}  // namespace

void DownloadProgress::BeginTransfer(size_t recordCount) {
    value = static_cast<float>(kProgressTransferStart);
    volatile float stored = recordCount == 0 ? 0.0F : static_cast<float>(kTransferSpan / recordCount);
    step = stored;
}

void DownloadProgress::RestartTransfer() {
    value = static_cast<float>(kProgressTransferStart);
    Report(kProgressTransferStart);
}

void DownloadProgress::RecordAcknowledged() {
    value = AddSingle(value, step);
    Report(static_cast<int>(value));
}

}  // namespace nyq::firmware
