// SPDX-License-Identifier: MIT
#include "ps2/scan_code_digit.h"

#include <array>

namespace nyq::ps2 {
namespace {

struct DigitKey {
    uint8_t breakCode;
    char character;
};

constexpr DigitKey kDigitKeys[] = {
    {0x82, '1'}, {0x83, '2'}, {0x84, '3'}, {0x85, '4'}, {0x86, '5'}, {0x87, '6'}, {0x88, '7'}, {0x89, '8'},
    {0x8A, '9'}, {0x8B, '0'}, {0x9E, 'A'}, {0xB0, 'B'}, {0xAE, 'C'}, {0xA0, 'D'}, {0x92, 'E'}, {0xA1, 'F'},
};

// One lookup per code: the hook translates every break code it sees.
constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = kNoDigit;
    }
    for (const DigitKey& key : kDigitKeys) {
        table[key.breakCode] = static_cast<uint8_t>(key.character);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kDigitOfCode = MakeTable();

}  // namespace

uint8_t ScanCodeToHexDigit(uint8_t code) noexcept {
    return kDigitOfCode[code];
}

}  // namespace nyq::ps2
