// SPDX-License-Identifier: MIT
// Frames and their LRC: the exported LRC functions, and the frame codec's builders, verdicts and status
// values, which take bytes and need no session.
#include <gtest/gtest.h>

#include <vector>

#include "NYQLib.h"
#include "protocol/frame.h"

namespace nyq {
namespace {

using Bytes = std::vector<uint8_t>;

// `lrc` is the exclusive-or over the whole block, and `valid` is 1 just where that result is zero.
struct LrcCase {
    Bytes block;
    uint8_t lrc;
    int valid;
};

// A frame that ends in its own LRC cancels out: 02h ^ 11h gives 13h, and a further 13h gives 00h.
// The check knows nothing of frames, so 33h 33h or a lone 00h is valid too. The block of 300 bytes
// has a length that does not fit in one byte.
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
        // One flipped bit leaves 40h in the sum instead of zero. The same flip in two bytes would
        // cancel out and go unnoticed.
        changed[i] ^= 0x40;
        EXPECT_EQ(NYQCheckDataValidity(changed.data(), 5), 0) << i;
    }
}

// Zero from the validity check means invalid, although the exclusive-or of no bytes is also zero.
// Null data and lengths below 1 therefore have to be refused before the sum is judged.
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

    // 0123h is 291 bytes, enough to need both length bytes and to show that the high one comes
    // first. The other five bytes are STX, the command, the two length bytes and the LRC.
    const Bytes data(0x0123, 0xA5);
    ASSERT_TRUE(protocol::BuildCommandFrame(0x60, data.data(), data.size(), &frame));
    ASSERT_EQ(frame.size(), data.size() + 5);
    EXPECT_EQ(frame[2], 0x01);
    EXPECT_EQ(frame[3], 0x23);
    EXPECT_EQ(NYQCheckDataValidity(frame.data(), static_cast<int>(frame.size())), 1);
}

// A refused build empties the output, so old bytes cannot be sent by mistake. Null data is refused
// only with a length above zero, and the largest allowed length must still pass.
TEST(CommandFrame, RefusesWhatCannotBeFramed) {
    Bytes frame{1, 2, 3};
    const Bytes big(protocol::kMaxDataLength + 1);
    EXPECT_FALSE(protocol::BuildCommandFrame(0x60, big.data(), big.size(), &frame));
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(protocol::BuildCommandFrame(0x60, nullptr, 3, &frame));
    ASSERT_TRUE(protocol::BuildCommandFrame(0x60, big.data(), protocol::kMaxDataLength, &frame));
    EXPECT_EQ(frame.size(), protocol::kMaxCommandFrameSize);
}

// An answer has no command byte, so it is four bytes longer than its data. With no data the LRC
// equals the STX, 02h.
TEST(AnswerFrame, HeaderDataAndLrc) {
    Bytes answer;
    const uint8_t status[] = {0x90, 0x00};
    ASSERT_TRUE(protocol::BuildAnswerFrame(status, 2, &answer));
    EXPECT_EQ(answer, (Bytes{0x02, 0x00, 0x02, 0x90, 0x00, 0x90}));
    ASSERT_TRUE(protocol::BuildAnswerFrame(nullptr, 0, &answer));
    EXPECT_EQ(answer, (Bytes{0x02, 0x00, 0x00, 0x02}));
    EXPECT_FALSE(protocol::BuildAnswerFrame(nullptr, 1, &answer));
    EXPECT_TRUE(answer.empty());
}

// A fixed answer is judged by its start and its LRC only; its length field is not looked at.
TEST(AnswerVerdict, StartThenLrc) {
    using protocol::AnswerCheck;
    // Each bad row has one thing wrong. The 03h row carries the right LRC for its bytes, 91h, so
    // only the start can fail it; the next row has 91h where 90h would be right. In the 7777h row
    // the two length bytes cancel out, which leaves 92h.
    const struct {
        Bytes answer;
        AnswerCheck check;
    } cases[] = {
        {{0x02, 0x00, 0x02, 0x90, 0x00, 0x90}, AnswerCheck::kAccepted},
        {{0x02, 0x77, 0x77, 0x90, 0x00, 0x92}, AnswerCheck::kAccepted},
        {{0x03, 0x00, 0x02, 0x90, 0x00, 0x91}, AnswerCheck::kBadStart},
        {{0x02, 0x00, 0x02, 0x90, 0x00, 0x91}, AnswerCheck::kBadLrc},
        {{}, AnswerCheck::kShort},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::CheckAnswer(c.answer.data(), c.answer.size()), c.check);
    }
}

// The size is the length field plus four: 0123h gives 295. The largest field gives 65539, which no
// longer fits in 16 bits.
TEST(AnswerVerdict, HeaderGivesTheWholeSize) {
    size_t total = 0;
    const uint8_t header[] = {0x02, 0x01, 0x23};
    EXPECT_EQ(protocol::CheckAnswerHeader(header, &total), protocol::AnswerCheck::kAccepted);
    EXPECT_EQ(total, 0x0123U + 4);
    const uint8_t largest[] = {0x02, 0xFF, 0xFF};
    EXPECT_EQ(protocol::CheckAnswerHeader(largest, &total), protocol::AnswerCheck::kAccepted);
    EXPECT_EQ(total, protocol::kMaxAnswerSize);
    // The 7 is a mark: a refused header must leave the caller's size as it was.
    total = 7;
    const uint8_t noStx[] = {0x12, 0x00, 0x02};
    EXPECT_EQ(protocol::CheckAnswerHeader(noStx, &total), protocol::AnswerCheck::kBadStart);
    EXPECT_EQ(total, 7U);
}

// How the reader's side tells where a command frame ends: only once all its bytes are there.
TEST(CommandFrame, SizeOnceComplete) {
    // The seventh byte is the start of a next frame and must not be counted. Below four bytes even
    // the length field is incomplete, and the result is 0 as well, which means wait for more.
    const Bytes frame{0x02, 0x04, 0x00, 0x01, 0x01, 0x06, 0x02};
    for (size_t available = 0; available < 6; ++available) {
        EXPECT_EQ(protocol::CommandFrameSize(frame.data(), available), 0U) << available;
    }
    EXPECT_EQ(protocol::CommandFrameSize(frame.data(), 6), 6U);
    EXPECT_EQ(protocol::CommandFrameSize(frame.data(), frame.size()), 6U);
}

// Both status bytes count: 9001h is not accepted, and 9717h is no restart although it shares the
// high byte of 9715h and 9716h.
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
