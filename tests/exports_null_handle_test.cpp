// SPDX-License-Identifier: MIT
// The exports' own rules: null handles, the error code store and the version.
#include <gtest/gtest.h>

#include <climits>

#include "NYQLib.h"
#include "support/sim_session.h"

namespace nyq {
namespace {

void NYQ_CALLBACK IgnoreCardEvent(NYQHandle /*reader*/, int /*event*/, NYQParam /*param*/) {}

TEST(NullHandle, EveryExportRefusesItQuietly) {
    uint8_t buffer[4] = {};
    int count = 1234;
    EXPECT_EQ(NYQClose(nullptr), 0);
    EXPECT_EQ(NYQRead(nullptr, buffer, 4, &count), 0);
    EXPECT_EQ(count, 1234);
    EXPECT_EQ(NYQWrite(nullptr, buffer, 4), 0);
    EXPECT_EQ(NYQGetStatus(nullptr), 0);
    EXPECT_EQ(NYQSetTimeout(nullptr, 1, 1), 0);
    EXPECT_EQ(NYQConfigCOM(nullptr, 1, 9600, 8, 0, 0, 0), 0);
    EXPECT_EQ(NYQGetLastError(nullptr), NYQ_ERR_NOT_READY);
    EXPECT_EQ(NYQSetLastError(nullptr, 3), 0);
    // Every other argument is valid: the handle alone is refused.
    EXPECT_EQ(NYQRegisterISR(nullptr, &IgnoreCardEvent, 0), 0);
    NYQResetCts(nullptr, 0);
    NYQUnRegisterISR(nullptr);
    uint8_t word[128] = {};
    FirmwareRequest request{};
    EXPECT_EQ(NYQControl(nullptr, 5, buffer, buffer), 0);
    EXPECT_EQ(NYQControl(nullptr, 17, reinterpret_cast<unsigned char*>(&request), nullptr), 0);
    EXPECT_EQ(NYQControl(nullptr, 27, nullptr, nullptr), 0);
    EXPECT_EQ(NYQGetconfigureWordRS232(nullptr, word), 0);
    EXPECT_EQ(NYQSetconfigureWordRS232(nullptr, word), 0);
}

TEST(ErrorCode, AnyValueIsStoredAndReturnedUnchanged) {
    testing::SimSession sim;
    ASSERT_NE(sim.Open(), nullptr);
    for (int code : {10, 0, 11, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(NYQSetLastError(sim.handle, code), 1);
        EXPECT_EQ(NYQGetLastError(sim.handle), code);
    }
}

TEST(Version, IsZeroPointEightAndNeedsBothPointers) {
    int major = -1;
    int minor = -1;
    EXPECT_EQ(NYQGetVersion(&major, nullptr), 0);
    EXPECT_EQ(major, -1);
    EXPECT_EQ(NYQGetVersion(nullptr, &minor), 0);
    EXPECT_EQ(minor, -1);
    EXPECT_EQ(NYQGetVersion(&major, &minor), 1);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 8);
}

TEST(Version, OpenFailsForTheSystemsOwnMissingPort) {
    // COM10 is /dev/ttyS9 here, absent on test machines and containers alike.
    EXPECT_EQ(NYQOpen("COM10", 9600, 0, 100), nullptr);
    EXPECT_EQ(NYQOpen("COM11", 9600, 0, 100), nullptr);
}

}  // namespace
}  // namespace nyq
