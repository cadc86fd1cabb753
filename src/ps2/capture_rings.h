// The two process-wide rings into which the keyboard hook files what the reader sends: every scan code
// (but FEh and FFh) in scanCodeRing, and one character for every break code in digitRing.
//
// One writer (the hook, on the hardware-access library's thread) and one reader (the thread that runs a
// PS/2 command) share each ring without a lock. Every index changes by one atomic operation; the slots
// are atomic bytes too, stored before the write index is advanced (release) and read after the write
// index has been seen (acquire), so that a slot that the writer refills while an overflow discards it is
// never a data race.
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

    // The writer's side. When the ring has just filled up, the oldest entry is dropped: the read index
    // moves on only if, at that instant, it equals the advanced write index.
    void Put(uint8_t value) noexcept {
        const int32_t write = writeIndex.load(std::memory_order_relaxed);
        slots[static_cast<size_t>(write)].store(value, std::memory_order_relaxed);
        const int32_t next = Next(write);
        writeIndex.exchange(next, std::memory_order_acq_rel);
        int32_t full = next;
        readIndex.compare_exchange_strong(full, Next(next), std::memory_order_acq_rel,
                                          std::memory_order_relaxed);
    }

    // The reader's side: the oldest entry, or false when the ring is empty.
    bool Take(uint8_t* value) noexcept {
        const int32_t read = readIndex.load(std::memory_order_acquire);
        if (read == writeIndex.load(std::memory_order_acquire)) {
            return false;
        }
        *value = slots[static_cast<size_t>(read)].load(std::memory_order_relaxed);
        readIndex.exchange(Next(read), std::memory_order_acq_rel);
        return true;
    }

    void ResetReadIndex() noexcept { readIndex.exchange(0, std::memory_order_acq_rel); }
    void ResetWriteIndex() noexcept { writeIndex.exchange(0, std::memory_order_acq_rel); }

    int32_t ReadIndex() const noexcept { return readIndex.load(std::memory_order_acquire); }
    int32_t WriteIndex() const noexcept { return writeIndex.load(std::memory_order_acquire); }

  private:
    static constexpr int32_t Next(int32_t index) noexcept { return index + 1 == N ? 0 : index + 1; }

    std::array<std::atomic<uint8_t>, N> slots{};
    std::atomic<int32_t> readIndex{0};
    std::atomic<int32_t> writeIndex{0};
};

using ScanCodeRing = CaptureRing<128>;
using DigitRing = CaptureRing<64>;

// The rings of the process, empty when the library is loaded.
extern ScanCodeRing scanCodeRing;
extern DigitRing digitRing;

// Empties both rings: the scan-code read and write indexes, then the character ones, each set to 0.
void ResetCaptureRings() noexcept;

}  // namespace nyq::ps2
