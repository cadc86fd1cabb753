// SPDX-License-Identifier: MIT
#include "support/failing_allocation.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NYQ_TEST_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NYQ_TEST_SANITIZED_ALLOCATOR 1
#endif

namespace nyq::testing {
namespace {

// The largest size_t, so with no limit set the test in Allocate passes every size a real request
// can have on to malloc.
constexpr size_t kNoLimit = static_cast<size_t>(-1);

thread_local size_t failFrom = kNoLimit;

}  // namespace

FailingAllocations::FailingAllocations(size_t bytes) {
    // Sets the limit of the constructing thread only, so the object must also be destroyed on that
    // thread.
    failFrom = bytes;
}

FailingAllocations::~FailingAllocations() {
    failFrom = kNoLimit;
}

#ifdef NYQ_TEST_SANITIZED_ALLOCATOR
bool FailingAllocations::Available() {
    return false;
}
#else
bool FailingAllocations::Available() {
    return true;
}

namespace {

void* Allocate(size_t size) {
    // With a limit of 4096, a request for 4095 bytes goes to malloc and one for 4096 throws.
    if (size >= failFrom) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which the check below would take for exhausted memory; operator
    // new must return a non-null pointer even for size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace
#endif

}  // namespace nyq::testing

#ifndef NYQ_TEST_SANITIZED_ALLOCATOR
void* operator new(size_t size) {
    return nyq::testing::Allocate(size);
}
void* operator new[](size_t size) {
    return nyq::testing::Allocate(size);
}
// Blocks come from malloc in Allocate, so each replaced delete must hand them to free.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t /*size*/) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t /*size*/) noexcept {
    std::free(block);
}
#endif
