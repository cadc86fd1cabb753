// SPDX-License-Identifier: MIT
// The CPU time of the whole process, every thread included, for benchmarks that set it against wall-clock
// or wire time.
#pragma once

#include <ctime>

namespace nyq::bench {

inline double ProcessCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace nyq::bench
