// SPDX-License-Identifier: MIT
#include "json_record.h"

#include <cmath>
#include <cstdio>

#include "process_environment.h"

namespace nyq::tool {

namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when none does (a stray or overlong byte,
// a sequence cut short, a surrogate or a value beyond U+10FFFF).
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) {
            return 0;
        }
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    const bool shortest = (length == 3 && value >= 0x800) || (length == 4 && value >= 0x10000) || length == 2;
    const bool scalar = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    return shortest && scalar ? length : 0;
}

// Valid UTF-8, whatever the text held: what is none (a file name of other bytes) becomes U+FFFD.
std::string ValidUtf8(const std::string& text) {
    std::string valid;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceAt(text, at);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

}  // namespace

std::string JsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    // JSON is UTF-8 on every system.
    for (const char c : ValidUtf8(SystemTextAsUtf8(text))) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    quoted += escape;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

JsonRecord& JsonRecord::SetText(const std::string& key, std::string text) {
    for (auto& field : fields) {
        if (field.first == key) {
            field.second = std::move(text);
            return *this;
        }
    }
    fields.emplace_back(key, std::move(text));
    return *this;
}

JsonRecord& JsonRecord::Set(const std::string& key, const std::string& value) {
    return SetText(key, JsonQuoted(value));
}

JsonRecord& JsonRecord::Set(const std::string& key, bool value) {
    return SetText(key, value ? "true" : "false");
}

JsonRecord& JsonRecord::Set(const std::string& key, double value) {
    if (!std::isfinite(value)) {
        return SetText(key, "null");
    }
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", value);
    return SetText(key, number);
}

JsonRecord& JsonRecord::Set(const std::string& key, const std::vector<JsonRecord>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ",") + values[i].Text();
    }
    return SetText(key, text + "]");
}

JsonRecord& JsonRecord::Merge(const JsonRecord& other) {
    for (const auto& field : other.fields) {
        SetText(field.first, field.second);
    }
    return *this;
}

bool JsonRecord::Has(const std::string& key) const {
    for (const auto& field : fields) {
        if (field.first == key) {
            return true;
        }
    }
    return false;
}

std::string JsonRecord::Text() const {
    std::string text = "{";
    for (size_t i = 0; i < fields.size(); ++i) {
        text += (i == 0 ? "" : ",") + JsonQuoted(fields[i].first) + ":" + fields[i].second;
    }
    return text + "}";
}

}  // namespace nyq::tool
