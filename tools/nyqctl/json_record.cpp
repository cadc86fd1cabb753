// SPDX-License-Identifier: MIT
#include "json_record.h"

#include <cmath>
#include <cstdio>

namespace nyq::tool {

std::string JsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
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
