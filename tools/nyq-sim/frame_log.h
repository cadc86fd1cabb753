// SPDX-License-Identifier: MIT
// nyq-sim's --log: one JSON object per line for every frame the reader receives, so that a host's
// test can check afterwards what its program sent. A command frame:
//   {"t_ms":1503,"frame":"command","command":"05","data":"","lrc_valid":true}
// a record of a firmware download (its ordinal counts every record of the download, resends included):
//   {"t_ms":2210,"frame":"firmware_record","ordinal":3,"data":"3A 31 ...","replies":["taken"]}
// t_ms counts milliseconds from the start of nyq-sim; bytes are upper-case hexadecimal pairs with a
// space between them ("02 11"), as nyqctl writes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "firmware_receiver.h"
#include "reader_emulator.h"

namespace nyq::simtool {

class FrameLog {
  public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog();

    // Appends to `path` (created if need be); false after a message on standard error.
    bool Open(const std::string& path);
    bool IsOpen() const { return file != nullptr; }

    void Command(const sim::ReceivedCommand& command);
    void FirmwareRecord(const std::vector<uint8_t>& record, size_t ordinal,
                        const std::vector<sim::Reply>& replies);

  private:
    void WriteLine(const std::string& fields);

    std::mutex mutex;
    FILE* file = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// The name a reply goes by in the log and in --download-reply.
const char* ReplyName(sim::Reply reply);

}  // namespace nyq::simtool
