// SPDX-License-Identifier: MIT
// The capture of the reader's answers: the translation of break codes into characters, the keyboard
// callback's filing into the two process-wide rings, their overflow rule, and the rings with the
// callback running on a thread of its own while a reader takes codes out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "ps2/capture_rings.h"
#include "ps2/keyboard_callback.h"
#include "ps2/scan_code_digit.h"

namespace nyq::ps2 {
namespace {

template <typename Ring>
std::vector<uint8_t> Drain(Ring& ring) {
    std::vector<uint8_t> taken;
    uint8_t value = 0;
    while (ring.Take(&value)) {
        taken.push_back(value);
    }
    return taken;
}

template <typename Ring>
bool InRange(const Ring& ring) {
    const auto inside = [](int32_t index) { return index >= 0 && index < Ring::kSize; };
    return inside(ring.ReadIndex()) && inside(ring.WriteIndex());
}

::testing::AssertionResult IndexesInRange() {
    if (InRange(scanCodeRing) && InRange(digitRing)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "scan codes " << scanCodeRing.ReadIndex() << "/" << scanCodeRing.WriteIndex() << ", characters "
           << digitRing.ReadIndex() << "/" << digitRing.WriteIndex();
}

class Capture : public ::testing::Test {
  protected:
    void SetUp() override { ResetCaptureRings(); }
    void TearDown() override { ResetCaptureRings(); }
};

TEST(ScanCodeToHexDigit, MapsTheSixteenBreakCodesAndNothingElse) {
    const struct {
        uint8_t code;
        uint8_t character;
    } kCases[] = {
        {0x82, '1'},
        {0x83, '2'},
        {0x84, '3'},
        {0x85, '4'},
        {0x86, '5'},
        {0x87, '6'},
        {0x88, '7'},
        {0x89, '8'},
        {0x8A, '9'},
        {0x8B, '0'},
        {0x9E, 'A'},
        {0xB0, 'B'},
        {0xAE, 'C'},
        {0xA0, 'D'},
        {0x92, 'E'},
        {0xA1, 'F'},
        // A make code, and the break codes beside the digit keys.
        {0x02, 0xFF},
        {0x81, 0xFF},
        {0x8C, 0xFF},
        {0xB1, 0xFF},
        {0x1E, 0xFF},
        {0x00, 0xFF},
        {0xFF, 0xFF},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ScanCodeToHexDigit(c.code), c.character) << std::hex << int{c.code};
    }
    int digits = 0;
    for (int code = 0; code < 256; ++code) {
        digits += ScanCodeToHexDigit(static_cast<uint8_t>(code)) != kNoDigit ? 1 : 0;
    }
    EXPECT_EQ(digits, 16);
}

TEST_F(Capture, CallbackFilesEachCodeByItsKind) {
    const struct {
        uint32_t argument;
        std::vector<uint8_t> scanCodes;
        std::vector<uint8_t> digits;
    } kCases[] = {
        {0xFE, {}, {}},
        {0xFF, {}, {}},
        {0x1E, {0x1E}, {}},
        {0x9E, {0x9E}, {'A'}},
        {0x9C, {0x9C}, {0xFF}},
        // Only the low 8 bits of the argument are the code.
        {0x12349E, {0x9E}, {'A'}},
        {0x1FF, {}, {}},
    };
    for (const auto& c : kCases) {
        ResetCaptureRings();
        KeyboardCallback(c.argument);
        EXPECT_EQ(Drain(scanCodeRing), c.scanCodes) << std::hex << c.argument;
        EXPECT_EQ(Drain(digitRing), c.digits) << std::hex << c.argument;
    }
}

TEST_F(Capture, OverflowKeepsTheNewest127ScanCodes) {
    for (uint32_t code = 1; code <= 130; ++code) {
        KeyboardCallback(code);
    }
    std::vector<uint8_t> expected;
    for (uint32_t code = 4; code <= 130; ++code) {
        expected.push_back(static_cast<uint8_t>(code));
    }
    EXPECT_EQ(Drain(scanCodeRing), expected);
}

TEST_F(Capture, OverflowKeepsTheNewest63Characters) {
    const uint8_t kBreakCodes[] = {0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
                                   0x8A, 0x8B, 0x9E, 0xB0, 0xAE, 0xA0, 0x92, 0xA1};
    std::vector<uint8_t> characters;
    for (int i = 0; i < 64; ++i) {
        const uint8_t code = kBreakCodes[i % 16];
        KeyboardCallback(code);
        characters.push_back(ScanCodeToHexDigit(code));
    }
    EXPECT_EQ(Drain(digitRing), std::vector<uint8_t>(characters.begin() + 1, characters.end()));
}

TEST_F(Capture, IndexesStayInTheirRingsAcrossOverflows) {
    for (int i = 0; i < 1000; ++i) {
        KeyboardCallback(0x80u + static_cast<uint32_t>(i % 0x7E));
        ASSERT_TRUE(IndexesInRange());
    }
}

TEST_F(Capture, ResetEmptiesBothRings) {
    KeyboardCallback(0x9E);
    ResetCaptureRings();
    uint8_t value = 0;
    EXPECT_FALSE(scanCodeRing.Take(&value));
    EXPECT_FALSE(digitRing.Take(&value));
    EXPECT_EQ(scanCodeRing.ReadIndex(), 0);
    EXPECT_EQ(scanCodeRing.WriteIndex(), 0);
    EXPECT_EQ(digitRing.ReadIndex(), 0);
    EXPECT_EQ(digitRing.WriteIndex(), 0);
}

// The hook on its own thread, fast enough to overflow both rings, while the command's thread takes
// codes and resets the rings: every index stays in range and every code taken is one that the writer
// sent, none left in the slots from before a reset. Under ThreadSanitizer this is also the check that
// the rings' bytes are ordered by their indexes.
TEST_F(Capture, WriterThreadAndReaderShareTheRingsWithoutRaces) {
    // Slots full of a code that the writer never sends, then emptied: only a stale slot can give it.
    for (int i = 0; i < 200; ++i) {
        KeyboardCallback(0x40);
    }
    ResetCaptureRings();
    std::atomic<bool> stop{false};
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        uint32_t i = 0;
        while (!stop.load()) {
            // Break codes 80h to BFh: each gives a scan code and a character.
            KeyboardCallback(0x80u | (i++ & 0x3Fu));
            writing.store(true);
        }
    });
    // Stops the writer however the test ends, a failed assertion included.
    struct StopWriter {
        std::atomic<bool>& stop;
        std::thread& writer;
        ~StopWriter() {
            stop.store(true);
            writer.join();
        }
    } stopWriter{stop, writer};
    while (!writing.load()) {
        std::this_thread::yield();
    }
    // Until enough codes were taken while the writer ran, with a bound in rounds that no run reaches.
    constexpr int kCodesToTake = 5000;
    int taken = 0;
    for (int round = 0; taken < kCodesToTake && round < 50000000; ++round) {
        uint8_t code = 0;
        if (scanCodeRing.Take(&code)) {
            ++taken;
            ASSERT_GE(code, 0x80);
            ASSERT_LE(code, 0xBF);
        }
        uint8_t character = 0;
        if (digitRing.Take(&character)) {
            ASSERT_TRUE(character == kNoDigit || (character >= '0' && character <= '9') ||
                        (character >= 'A' && character <= 'F'))
                << int{character};
        }
        if (round % 1000 == 0) {
            ResetCaptureRings();
        }
        ASSERT_TRUE(IndexesInRange());
    }
    EXPECT_EQ(taken, kCodesToTake);
}

}  // namespace
}  // namespace nyq::ps2
