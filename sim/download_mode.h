// SPDX-License-Identifier: MIT
// The reader's firmware-download mode as the reader emulator delegates it: the emulator frames and
// answers ordinary commands itself and hands the download start command, and every byte the host sends
// while the download runs, to a DownloadMode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nyq::sim {

class DownloadMode {
  public:
    virtual ~DownloadMode() = default;

    // The host sent the start command. Returns the answer to send back (empty: stay silent) and sets
    // `entered` when the reader is now in download mode.
    virtual std::vector<uint8_t> OnStart(bool* entered) = 0;

    // Bytes from the host while in download mode. Returns what to send back (acknowledgements) and sets
    // `left` when the reader leaves download mode.
    virtual std::vector<uint8_t> OnBytes(const uint8_t* data, size_t length, bool* left) = 0;
};

}  // namespace nyq::sim
