// SPDX-License-Identifier: MIT
// One JSON object, built field by field in the order the fields are set: what `nyqctl --json` prints
// for each result, one object per line.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nyq::tool {

class JsonRecord {
  public:
    // Setting a key again replaces its value in place.
    JsonRecord& Set(const std::string& key, const std::string& value);
    JsonRecord& Set(const std::string& key, const char* value) { return Set(key, std::string(value)); }
    JsonRecord& Set(const std::string& key, bool value);
    JsonRecord& Set(const std::string& key, double value);
    template <typename Integer, std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
    JsonRecord& Set(const std::string& key, Integer value) {
        return SetText(key, std::to_string(value));
    }
    JsonRecord& Set(const std::string& key, const JsonRecord& value) { return SetText(key, value.Text()); }
    JsonRecord& Set(const std::string& key, const std::vector<JsonRecord>& values);

    // Sets every field of `other` here, in its order.
    JsonRecord& Merge(const JsonRecord& other);

    bool Has(const std::string& key) const;
    // The object on one line: {"key":value,...}.
    std::string Text() const;

  private:
    JsonRecord& SetText(const std::string& key, std::string text);

    std::vector<std::pair<std::string, std::string>> fields;  // key, value as JSON text
};

// `text` as a JSON string, quotes included.
std::string JsonQuoted(const std::string& text);

}  // namespace nyq::tool
