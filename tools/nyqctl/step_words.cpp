// SPDX-License-Identifier: MIT
#include "step_words.h"

namespace nyq::tool {

std::optional<std::vector<std::string>> SplitStepWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (const char c : line) {
        if (quote != '\0') {
            if (c == quote) {
                quote = '\0';
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        if (c == '#' && !inWord) {
            break;
        }
        inWord = true;
        if (c == '"' || c == '\'') {
            quote = c;
        } else {
            word += c;
        }
    }
    if (quote != '\0') {
        return std::nullopt;
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace nyq::tool
