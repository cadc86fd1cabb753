// SPDX-License-Identifier: MIT
// The keyboard hook's callback: the cost of filing one scan code into the capture rings, for a mix of
// break codes (both rings), make codes (one ring) and the controller's FEh and FFh (neither), and the
// proof that it allocates nothing. The peer is the wire: a keyboard line carries one code in 11 bits at
// 10 to 16.7 kHz, so at best one every 660 us.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "ps2/capture_rings.h"
#include "ps2/keyboard_callback.h"

namespace {

std::atomic<uint64_t> allocations{0};

// Out of line, so that the compiler does not pair a free() with the new-expression it inlined.
[[gnu::noinline]] void Release(void* block) noexcept {
    std::free(block);
}

}  // namespace

// Every allocation of the process is counted, so that the loop's count shows that the callback makes
// none.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    Release(block);
}

namespace nyq::ps2 {
namespace {

// The fastest a keyboard line delivers codes, in nanoseconds per code.
constexpr double kWireNsPerCode = 11.0 / 16700.0 * 1e9;

std::array<uint32_t, 256> MixedCodes() {
    std::array<uint32_t, 256> codes{};
    for (size_t i = 0; i < codes.size(); ++i) {
        codes[i] = static_cast<uint32_t>(i);  // make codes, break codes, FEh and FFh
    }
    return codes;
}

void BM_KeyboardCallbackPerCode(benchmark::State& state) {
    const std::array<uint32_t, 256> codes = MixedCodes();
    ResetCaptureRings();
    size_t next = 0;
    const uint64_t allocationsBefore = allocations.load();
    for (auto _ : state) {
        KeyboardCallback(codes[next]);
        next = (next + 1) & 0xFFu;
        // Keeps the reader's side busy too, as during a command, so that both indexes move.
        uint8_t taken = 0;
        if ((next & 0x3Fu) == 0) {
            benchmark::DoNotOptimize(scanCodeRing.Take(&taken));
        }
    }
    const uint64_t allocationsMade = allocations.load() - allocationsBefore;
    state.counters["allocations_per_code"] =
        benchmark::Counter(static_cast<double>(allocationsMade) / static_cast<double>(state.iterations()));
    // Codes the callback files in the time the line needs to bring one: the wire over the cost.
    state.counters["codes_filed_per_wire_code"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWireNsPerCode * 1e-9, benchmark::Counter::kIsRate);
    ResetCaptureRings();
}
BENCHMARK(BM_KeyboardCallbackPerCode);

}  // namespace
}  // namespace nyq::ps2
