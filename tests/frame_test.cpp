// Frames and their LRC: the exported LRC functions, the command-frame builder and the status values.
#include <gtest/gtest.h>

#include <vector>

#include "NYQLib.h"
#include "protocol/frame.h"

namespace nyq {
namespace {

using Bytes = std::vector<uint8_t>;

struct LrcCase {
    Bytes block;
    uint8_t lrc;
    int valid;
};

TEST(Lrc, ExclusiveOrOfTheBlockAndItsValidity) {
    const LrcCase cases[] = {
        {{0x02, 0x11, 0x00, 0x00}, 0x13, 0},
        {{0x02, 0x09, 0x00, 0x00}, 0x0B, 0},
        {{0x02, 0x11, 0x00, 0x00, 0x13}, 0x00, 1},
        {{0x02, 0x00, 0x02, 0x90, 0x00, 0x90}, 0x00, 1},
        {{0x5A}, 0x5A, 0},
        {{0x00}, 0x00, 1},
        {{0x33, 0x33}, 0x00, 1},
        {Bytes(300, 0x00), 0x00, 1},
    };
    for (const LrcCase& c : cases) {
        const int length = static_cast<int>(c.block.size());
        EXPECT_EQ(NYQCalculateLRC(c.block.data(), length), c.lrc);
        EXPECT_EQ(NYQCheckDataValidity(c.block.data(), length), c.valid);
    }
}

TEST(Lrc, AnyOneChangedByteBreaksAValidFrame) {
    const Bytes frame{0x02, 0x11, 0x00, 0x00, 0x13};
    for (size_t i = 0; i < frame.size(); ++i) {
        Bytes changed = frame;
        changed[i] ^= 0x40;
        EXPECT_EQ(NYQCheckDataValidity(changed.data(), 5), 0) << i;
    }
}

TEST(Lrc, NullDataOrNoLengthGivesZero) {
    const uint8_t zero = 0;
    EXPECT_EQ(NYQCalculateLRC(nullptr, 4), 0);
    EXPECT_EQ(NYQCheckDataValidity(nullptr, 4), 0);
    EXPECT_EQ(NYQCheckDataValidity(&zero, 0), 0);
    EXPECT_EQ(NYQCheckDataValidity(&zero, -1), 0);
    EXPECT_EQ(NYQCalculateLRC(&zero, -5), 0);
}

TEST(CommandFrame, HeaderDataAndLrc) {
    Bytes frame;
    ASSERT_TRUE(protocol::BuildCommandFrame(0x09, nullptr, 0, &frame));
    EXPECT_EQ(frame, (Bytes{0x02, 0x09, 0x00, 0x00, 0x0B}));

    const uint8_t mode = 0x01;
    ASSERT_TRUE(protocol::BuildCommandFrame(0x04, &mode, 1, &frame));
    EXPECT_EQ(frame, (Bytes{0x02, 0x04, 0x00, 0x01, 0x01, 0x06}));

    const Bytes data(0x0123, 0xA5);
    ASSERT_TRUE(protocol::BuildCommandFrame(0x60, data.data(), data.size(), &frame));
    ASSERT_EQ(frame.size(), data.size() + 5);
    EXPECT_EQ(frame[2], 0x01);
    EXPECT_EQ(frame[3], 0x23);
    EXPECT_EQ(NYQCheckDataValidity(frame.data(), static_cast<int>(frame.size())), 1);
}

TEST(CommandFrame, RefusesWhatCannotBeFramed) {
    Bytes frame{1, 2, 3};
    const Bytes big(protocol::kMaxDataLength + 1);
    EXPECT_FALSE(protocol::BuildCommandFrame(0x60, big.data(), big.size(), &frame));
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(protocol::BuildCommandFrame(0x60, nullptr, 3, &frame));
    ASSERT_TRUE(protocol::BuildCommandFrame(0x60, big.data(), protocol::kMaxDataLength, &frame));
    EXPECT_EQ(frame.size(), protocol::kMaxCommandFrameSize);
}

TEST(Status, AcceptedAndRestartValues) {
    EXPECT_TRUE(protocol::IsStatusAccepted(0x90, 0x00));
    EXPECT_FALSE(protocol::IsStatusAccepted(0x90, 0x01));
    EXPECT_FALSE(protocol::IsStatusAccepted(0x97, 0x15));
    EXPECT_TRUE(protocol::IsStatusRestart(0x97, 0x15));
    EXPECT_TRUE(protocol::IsStatusRestart(0x97, 0x16));
    EXPECT_FALSE(protocol::IsStatusRestart(0x97, 0x17));
    EXPECT_FALSE(protocol::IsStatusRestart(0x90, 0x00));
}

}  // namespace
}  // namespace nyq
