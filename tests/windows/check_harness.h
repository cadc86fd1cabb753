// SPDX-License-Identifier: MIT
// A minimal check harness for the Windows test program, which has no test framework under MinGW:
// one line per check, then "N passed, N failed".
#pragma once

#include <cstdarg>
#include <cstdio>

namespace nyq::wintest {

class CheckHarness {
  public:
    // Prints one line for the check, named by a printf format, and counts it.
    bool Check(bool passed, const char* nameFormat, ...) __attribute__((format(printf, 3, 4))) {
        std::va_list arguments;
        va_start(arguments, nameFormat);
        std::printf("%s ", passed ? "ok    " : "FAILED");
        std::vprintf(nameFormat, arguments);
        std::printf("\n");
        va_end(arguments);
        ++(passed ? passedCount : failedCount);
        return passed;
    }

    // Prints the summary line; the process's exit code.
    int Finish() const {
        std::printf("%d passed, %d failed\n", passedCount, failedCount);
        std::fflush(stdout);
        return failedCount == 0 ? 0 : 1;
    }

  private:
    int passedCount = 0;
    int failedCount = 0;
};

}  // namespace nyq::wintest
