#include "platform/line_definition.h"

#include <cctype>
#include <cstring>

namespace nyq::platform {
namespace {

class Fields {
  public:
    explicit Fields(const char* text) : cursor(text) {}

    // Moves to the next comma-separated field and reports whether there is one.
    bool Next(const char** begin, size_t* length) {
        if (cursor == nullptr) {
            return false;
        }
        while (*cursor == ' ') {
            ++cursor;
        }
        const char* end = std::strchr(cursor, ',');
        const char* stop = end != nullptr ? end : cursor + std::strlen(cursor);
        const char* last = stop;
        while (last > cursor && last[-1] == ' ') {
            --last;
        }
        *begin = cursor;
        *length = static_cast<size_t>(last - cursor);
        cursor = end != nullptr ? end + 1 : nullptr;
        return true;
    }

  private:
    const char* cursor;
};

bool ParseNumber(const char* begin, size_t length, uint32_t* value) {
    if (length == 0 || length > 9) {
        return false;
    }
    uint32_t result = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(begin[i]))) {
            return false;
        }
        result = result * 10 + static_cast<uint32_t>(begin[i] - '0');
    }
    *value = result;
    return true;
}

// The mode-command syntax writes the common rates by their first two digits.
uint32_t ExpandBaudAbbreviation(uint32_t baud) {
    switch (baud) {
        case 11:
            return 110;
        case 15:
            return 150;
        case 30:
            return 300;
        case 60:
            return 600;
        case 12:
            return 1200;
        case 24:
            return 2400;
        case 48:
            return 4800;
        case 96:
            return 9600;
        case 19:
            return 19200;
        default:
            return baud;
    }
}

bool ParseParity(const char* begin, size_t length, Parity* parity) {
    if (length != 1) {
        return false;
    }
    switch (std::tolower(static_cast<unsigned char>(*begin))) {
        case 'n':
            *parity = Parity::kNone;
            return true;
        case 'e':
            *parity = Parity::kEven;
            return true;
        case 'o':
            *parity = Parity::kOdd;
            return true;
        case 'm':
            *parity = Parity::kMark;
            return true;
        case 's':
            *parity = Parity::kSpace;
            return true;
        default:
            return false;
    }
}

bool ParseStopBits(const char* begin, size_t length, StopBits* stopBits) {
    const auto is = [&](const char* word) {
        return std::strlen(word) == length && std::strncmp(begin, word, length) == 0;
    };
    if (is("1")) {
        *stopBits = StopBits::kOne;
    } else if (is("1.5")) {
        *stopBits = StopBits::kOneAndHalf;
    } else if (is("2")) {
        *stopBits = StopBits::kTwo;
    } else {
        return false;
    }
    return true;
}

bool ParseFlowControl(const char* begin, size_t length, FlowControl* flowControl) {
    if (length != 1) {
        return false;
    }
    switch (std::tolower(static_cast<unsigned char>(*begin))) {
        case 'p':
            *flowControl = FlowControl::kHardware;
            return true;
        case 'x':
            *flowControl = FlowControl::kXonXoff;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool ParseLineDefinition(const char* text, LineDefinition* out) {
    if (text == nullptr || out == nullptr) {
        return false;
    }
    Fields fields(text);
    const char* begin = nullptr;
    size_t length = 0;
    LineDefinition definition;
    uint32_t number = 0;

    if (!fields.Next(&begin, &length) || !ParseNumber(begin, length, &number) || number == 0) {
        return false;
    }
    definition.baudRate = ExpandBaudAbbreviation(number);
    if (!fields.Next(&begin, &length) || !ParseParity(begin, length, &definition.parity)) {
        return false;
    }
    if (!fields.Next(&begin, &length) || !ParseNumber(begin, length, &number) || number < 5 || number > 8) {
        return false;
    }
    definition.dataBits = static_cast<int>(number);
    if (!fields.Next(&begin, &length) || !ParseStopBits(begin, length, &definition.stopBits)) {
        return false;
    }
    if (fields.Next(&begin, &length) && !ParseFlowControl(begin, length, &definition.flowControl)) {
        return false;
    }
    if (fields.Next(&begin, &length)) {
        return false;
    }
    *out = definition;
    return true;
}

}  // namespace nyq::platform
