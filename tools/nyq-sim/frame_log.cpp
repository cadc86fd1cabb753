// SPDX-License-Identifier: MIT
#include "frame_log.h"

#include <string>

#include "hex_text.h"
#include "output_file.h"

namespace nyq::simtool {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    return tool::FormatHexBytes(bytes);
}

}  // namespace

const char* ReplyName(sim::Reply reply) {
    switch (reply) {
        case sim::Reply::kTaken:
            return "taken";
        case sim::Reply::kRestart15:
            return "restart15";
        case sim::Reply::kRestart16:
            return "restart16";
        case sim::Reply::kWrongLrc:
            return "wrong-lrc";
        case sim::Reply::kOtherStatus:
            return "other";
        case sim::Reply::kShort:
            return "short";
    }
    return "?";
}

FrameLog::~FrameLog() {
    if (file != nullptr) {
        (void)std::fclose(file);
    }
}

bool FrameLog::Open(const std::string& path) {
    std::string problem;
    file = tool::OpenFileToAppend(path, &problem);
    if (file == nullptr) {
        std::fprintf(stderr, "nyq-sim: cannot open the log %s: it %s\n", path.c_str(), problem.c_str());
        return false;
    }
    return true;
}

void FrameLog::Command(const sim::ReceivedCommand& command) {
    WriteLine("\"frame\":\"command\",\"command\":\"" + Hex({command.command}) + "\",\"data\":\"" +
              Hex(command.data) + "\",\"lrc_valid\":" + (command.lrcValid ? "true" : "false"));
}

void FrameLog::FirmwareRecord(const std::vector<uint8_t>& record, size_t ordinal,
                              const std::vector<sim::Reply>& replies) {
    std::string names;
    for (const sim::Reply reply : replies) {
        names += std::string(names.empty() ? "" : ",") + "\"" + ReplyName(reply) + "\"";
    }
    WriteLine("\"frame\":\"firmware_record\",\"ordinal\":" + std::to_string(ordinal) + ",\"data\":\"" +
              Hex(record) + "\",\"replies\":[" + names + "]");
}

void FrameLog::WriteLine(const std::string& fields) {
    std::lock_guard<std::mutex> guard(mutex);
    if (file == nullptr) {
        return;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(file, "{\"t_ms\":%lld,%s}\n", static_cast<long long>(elapsed.count()), fields.c_str());
    // A test reads the log while the reader still runs, or after the reader was killed.
    (void)std::fflush(file);
}

}  // namespace nyq::simtool
