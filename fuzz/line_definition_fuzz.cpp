// Any text handed to the definition parser is either refused or yields settings within range.
#include <cstdlib>
#include <string>

#include "platform/line_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    nyq::platform::LineDefinition definition;
    if (nyq::platform::ParseLineDefinition(text.c_str(), &definition)) {
        if (definition.baudRate == 0 || definition.dataBits < 5 || definition.dataBits > 8) {
            std::abort();
        }
    }
    return 0;
}
