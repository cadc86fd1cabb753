// SPDX-License-Identifier: MIT
// Where --trace writes: one stream (standard error), one line per event, each stamped with the time
// since the trace began, from whichever thread the event happened on. The serial port's trace and the
// PS/2 line's share one, so that the lines of a run keep one time scale.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace nyq::tool {

class TraceLog {
  public:
    // `out` stays open while the log is used.
    explicit TraceLog(std::FILE* out) : out(out) {}
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // One line: "trace +   12.345 ms  what".
    void Line(const std::string& what);

  private:
    std::FILE* out;
    std::mutex outMutex;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

}  // namespace nyq::tool
