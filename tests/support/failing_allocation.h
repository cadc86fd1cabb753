// SPDX-License-Identifier: MIT
// Makes large allocations fail, so that tests can reach the paths that handle a lack of memory. The
// test binary replaces the global operator new for this; under a sanitizer, which brings its own
// allocator, the failure cannot be arranged and Available() is false.
#pragma once

#include <cstddef>

namespace nyq::testing {

class FailingAllocations {
  public:
    // While the object lives, every allocation of `bytes` or more on this thread throws std::bad_alloc.
    explicit FailingAllocations(size_t bytes);
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    ~FailingAllocations();

    static bool Available();
};

}  // namespace nyq::testing
