// SPDX-License-Identifier: MIT
// The two process-wide rings into which the keyboard hook files what the reader sends: every scan code
// (but FEh and FFh) in scanCodeRing, and one character for every break code in digitRing.
//
// One writer (the hook, on the hardware-access library's thread) and one reader (the thread that runs a
// PS/2 command) share each ring without a lock. The read and write index of a ring live in one atomic
// word, so that every change of them is one atomic operation on both: the writer's advance together with
// the overflow rule, the reader's advance, and the reset by SendBytes. Two separate indexes would let a
// code filed during a reset put back an index of before it (and make up to N - 1 entries of an earlier
// exchange readable as the answer), and let the reader's advance undo the writer's overflow. A side whose
// compare-exchange finds the word changed simply tries again: neither waits for the other. The slots are
// atomic bytes, stored before the write index is advanced (release) and loaded after it has been seen
// (acquire), so a slot that the writer refills on overflow while the reader copies it is no data race;
// the reader's advance then fails and it takes the next oldest entry instead.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nyq::ps2 {

template <int32_t N>
class CaptureRing {
  public:
    static constexpr int32_t kSize = N;

    // The writer's side. When the ring has just filled up, the oldest entry is dropped, in the same
    // atomic step that advances the write index.
    void Put(uint8_t value) noexcept {
        uint32_t current = indexes.load(std::memory_order_acquire);
        for (;;) {
            const int32_t write = WriteOf(current);
            slots[static_cast<size_t>(write)].store(value, std::memory_order_relaxed);
            const int32_t next = Next(write);
            const int32_t read = ReadOf(current) == next ? Next(next) : ReadOf(current);
            if (indexes.compare_exchange_weak(current, Pack(read, next), std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
                return;
            }
        }
    }

    // The reader's side: the oldest entry, or false when the ring is empty.
    bool Take(uint8_t* value) noexcept {
        uint32_t current = indexes.load(std::memory_order_acquire);
        for (;;) {
            const int32_t read = ReadOf(current);
            if (read == WriteOf(current)) {
                return false;
            }
            const uint8_t entry = slots[static_cast<size_t>(read)].load(std::memory_order_relaxed);
            if (indexes.compare_exchange_weak(current, Pack(Next(read), WriteOf(current)),
                                              std::memory_order_acq_rel, std::memory_order_acquire)) {
                *value = entry;
                return true;
            }
        }
    }

    // Empties the ring: both indexes to 0 in one exchange.
    void Reset() noexcept { indexes.exchange(0, std::memory_order_acq_rel); }

    int32_t ReadIndex() const noexcept { return ReadOf(indexes.load(std::memory_order_acquire)); }
    int32_t WriteIndex() const noexcept { return WriteOf(indexes.load(std::memory_order_acquire)); }

  private:
    static_assert(N > 1 && N <= 0x8000, "each index fits half of the word");

    static constexpr int32_t Next(int32_t index) noexcept { return index + 1 == N ? 0 : index + 1; }
    static constexpr uint32_t Pack(int32_t read, int32_t write) noexcept {
        return (static_cast<uint32_t>(read) << 16) | static_cast<uint32_t>(write);
    }
    static constexpr int32_t ReadOf(uint32_t packed) noexcept { return static_cast<int32_t>(packed >> 16); }
    static constexpr int32_t WriteOf(uint32_t packed) noexcept {
        return static_cast<int32_t>(packed & 0xFFFFu);
    }

    std::array<std::atomic<uint8_t>, N> slots{};
    // The read index in the high half, the write index in the low half.
    std::atomic<uint32_t> indexes{0};
};

using ScanCodeRing = CaptureRing<128>;
using DigitRing = CaptureRing<64>;

// The rings of the process, empty when the library is loaded.
extern ScanCodeRing scanCodeRing;
extern DigitRing digitRing;

// Empties both rings, the scan codes first.
void ResetCaptureRings() noexcept;

}  // namespace nyq::ps2
