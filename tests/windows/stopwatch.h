// Elapsed time on the system's tick counter, for the lower bounds of the library's fixed waits.
#pragma once

#include <cstdint>

#include "platform/win32/win32_api.h"

namespace nyq::wintest {

class Stopwatch {
  public:
    Stopwatch() : start(platform::win32::GetTickCount64()) {}
    uint64_t ElapsedMs() const { return platform::win32::GetTickCount64() - start; }

  private:
    uint64_t start;
};

}  // namespace nyq::wintest
