// SPDX-License-Identifier: MIT
// Any text typed as bytes on nyqctl's command line ("02 11 00 00", "02:11", "0x02 0x11"): the parser
// reads it or refuses it without reading past it, and what it reads prints back as text that reads
// to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto bytes = nyq::tool::ParseHexBytes(text);
    if (!bytes) {
        return 0;
    }
    if (bytes->size() > size / 2) {
        std::abort();  // every byte takes two digits
    }
    const auto again = nyq::tool::ParseHexBytes(nyq::tool::FormatHexBytes(*bytes));
    if (!again || *again != *bytes) {
        std::abort();
    }
    return 0;
}
