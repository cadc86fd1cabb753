// SPDX-License-Identifier: MIT
#include "progress_bar.h"

#include <cstdio>

#include "process_environment.h"

namespace nyq::tool {
namespace {

constexpr size_t kBarWidth = 40;

}  // namespace

ProgressBar::ProgressBar() : terminal(StandardErrorIsTerminal()) {}

void NYQ_CALLBACK ProgressBar::OnReport(int percent, NYQParam param) {
    // The host's value carries the bar's address, as the library hands it back unchanged.
    reinterpret_cast<ProgressBar*>(param)->Draw(percent);  // NOLINT(performance-no-int-to-ptr)
}

void ProgressBar::Draw(int percent) {
    if (percent == shown) {
        return;
    }
    const int clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    const bool newTenth = shown < 0 || clamped / 10 != shown / 10;
    shown = clamped;
    const std::string bar = Bar(clamped);
    if (terminal) {
        std::fprintf(stderr, "\r%s", bar.c_str());
        drawn = true;
    } else if (newTenth) {
        std::fprintf(stderr, "%s\n", bar.c_str());
    }
    std::fflush(stderr);
}

void ProgressBar::Finish() const {
    if (drawn) {
        std::fprintf(stderr, "\n");
    }
}

std::string ProgressBar::Bar(int percent) {
    const auto filled = static_cast<size_t>(percent * kBarWidth / 100);
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    return "firmware [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " + number;
}

}  // namespace nyq::tool
