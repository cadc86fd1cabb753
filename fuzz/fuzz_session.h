// SPDX-License-Identifier: MIT
// What the fuzz targets that drive a reader session share: the fuzzer's bytes read as numbers and
// length-prefixed answers, a reader that gives each write of the host the next of those answers, and a
// session of its own for every input (its own virtual clock, simulated line and session, closed when
// the input is done), so that a leak shows at the input that caused it and nothing carries over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "reader_side.h"
#include "session/reader_open.h"
#include "sim_platform.h"
#include "sim_serial_line.h"
#include "virtual_clock.h"

namespace nyq::fuzz {

// The fuzzer's bytes, taken from the front; an exhausted input reads as zeros and empty answers.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool Empty() const { return position >= size; }
    uint8_t Byte() { return Empty() ? 0 : data[position++]; }
    uint16_t Word() {
        const uint16_t high = Byte();
        return static_cast<uint16_t>(high << 8 | Byte());
    }
    uint32_t Long() {
        const uint32_t high = Word();
        return high << 16 | Word();
    }
    // Up to `count` bytes.
    std::vector<uint8_t> Bytes(size_t count) {
        const size_t take = count < size - position ? count : size - position;
        std::vector<uint8_t> bytes(data + position, data + position + (Empty() ? 0 : take));
        position += bytes.size();
        return bytes;
    }
    // A length byte and that many bytes; a length byte of FFh is followed by a 16-bit length, so that
    // an answer can be as long as the longest frame.
    std::vector<uint8_t> Chunk() {
        const uint8_t length = Byte();
        return Bytes(length == 0xFF ? Word() : length);
    }
    std::vector<uint8_t> Rest() { return Bytes(size - position); }

  private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Answers each write of the host with the input's next chunk, after a delay the chunk's first byte sets
// (in 10 ms steps); an empty chunk is silence.
class ChunkedReader final : public sim::ReaderSide {
  public:
    explicit ChunkedReader(FuzzInput& input) : input(input) {}

    void OnHostBytes(sim::SimSerialLine& line, const uint8_t* /*data*/, size_t /*length*/,
                     uint64_t arrivalUs) override {
        const uint64_t delayUs = input.Byte() * uint64_t{10000};
        const std::vector<uint8_t> answer = input.Chunk();
        if (!answer.empty()) {
            line.SendToHost(answer, arrivalUs + delayUs);
        }
        ++writes;
    }
    size_t writes = 0;

  private:
    FuzzInput& input;
};

// COM3 on a simulated line with CTS on, opened as the host would open it.
class FuzzSession {
  public:
    static constexpr int kPortNumber = 3;

    // A null reader leaves the far end to whatever attaches itself later (the reader emulator).
    explicit FuzzSession(sim::ReaderSide* reader, int readTimeout = 50)
        : platform(&clock), line(platform.AttachNewLine(kPortNumber)) {
        if (reader != nullptr) {
            line->SetReaderSide(reader);
        }
        line->SetCts(true);
        handle = ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, readTimeout, platform));
        if (handle == nullptr) {
            std::abort();
        }
    }
    FuzzSession(const FuzzSession&) = delete;
    FuzzSession& operator=(const FuzzSession&) = delete;
    ~FuzzSession() {
        if (NYQClose(handle) != 1) {
            std::abort();
        }
    }

    CNYQ& Session() { return *FromHandle(handle); }

    // Whether another thread finds the port lock free: the lock is re-entrant, so only another thread
    // can tell that it was left held. With CTS on, the quick readiness test fails only on a busy lock.
    bool PortLockFree() const {
        int ready = 0;
        std::thread other([&] { ready = NYQGetStatus(handle); });
        other.join();
        return ready == 1;
    }

    sim::VirtualClock clock;
    sim::SimPlatform platform;
    std::shared_ptr<sim::SimSerialLine> line;
    NYQHandle handle = nullptr;
};

}  // namespace nyq::fuzz
