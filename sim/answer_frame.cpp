#include "answer_frame.h"

#include <algorithm>

#include "protocol/frame.h"

namespace nyq::sim {

std::vector<uint8_t> FrameAnswer(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> answer(protocol::kAnswerHeaderSize + data.size() + protocol::kLrcSize);
    answer[0] = protocol::kStx;
    answer[1] = static_cast<uint8_t>(data.size() >> 8);
    answer[2] = static_cast<uint8_t>(data.size() & 0xFF);
    std::copy(data.begin(), data.end(), answer.begin() + protocol::kAnswerDataOffset);
    protocol::SealFrame(&answer);
    return answer;
}

std::vector<uint8_t> StatusAnswer(uint8_t high, uint8_t low) {
    return FrameAnswer({high, low});
}

}  // namespace nyq::sim
