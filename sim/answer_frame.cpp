// SPDX-License-Identifier: MIT
#include "answer_frame.h"

#include "protocol/frame.h"

namespace nyq::sim {

// Frames a payload through the protocol's own frame builder; a status answer is simply a payload
// of two bytes, high first.
std::vector<uint8_t> FrameAnswer(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> answer;
    (void)protocol::BuildAnswerFrame(data.data(), data.size(), &answer);
    return answer;
}

std::vector<uint8_t> StatusAnswer(uint8_t high, uint8_t low) {
    return FrameAnswer({high, low});
}

}  // namespace nyq::sim
