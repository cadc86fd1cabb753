// SPDX-License-Identifier: MIT
// The Telnet/COM-PORT codec alone: every byte value crosses both ways, sequences cut at any buffer edge
// come out whole, the negotiation answers what it must and no more, and a hostile stream stays bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/network/network_port_name.h"
#include "platform/network/telnet_codec.h"

namespace nyq::platform::network {
namespace {

struct Collected : TelnetEvents {
    void OnData(uint8_t byte) override { data.push_back(static_cast<char>(byte)); }
    void OnComPort(uint8_t code, const uint8_t* value, size_t length) override {
        comPort.emplace_back(1, static_cast<char>(code));
        comPort.back().append(reinterpret_cast<const char*>(value), length);
    }
    std::string data;
    std::vector<std::string> comPort;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// A reader that has agreed BINARY both ways, as ser2net does.
TelnetReader BinaryReader() {
    TelnetReader reader;
    (void)reader.Greeting();
    Collected ignored;
    const std::string answers =
        Bytes({kIac, kDo, kOptionBinary, kIac, kWill, kOptionBinary, kIac, kDo, kOptionComPort});
    reader.Feed(reinterpret_cast<const uint8_t*>(answers.data()), answers.size(), ignored);
    return reader;
}

TEST(TelnetCodec, EveryByteValueRoundTripsAtEverySplit) {
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all.push_back(static_cast<char>(value));
    }
    std::string stream;
    (void)AppendData(stream, reinterpret_cast<const uint8_t*>(all.data()), all.size(), true);
    const uint8_t modem = 0x10;
    std::string report;
    AppendComPort(report, ComPortCommand::kNotifyModemState, &modem, 1);
    // An answer carrying FFh, whose IAC is doubled inside the subnegotiation.
    const uint8_t baud[4] = {0, 0, 0xFF, 0xFF};
    AppendComPort(report, ComPortCommand::kSetBaudRate, baud, 4);
    stream += report + stream;
    EXPECT_EQ(stream.size(), 2 * 257 + report.size());
    for (size_t split = 0; split <= stream.size(); ++split) {
        TelnetReader reader = BinaryReader();
        Collected got;
        const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
        reader.Feed(bytes, split, got);
        reader.Feed(bytes + split, stream.size() - split, got);
        ASSERT_EQ(got.data, all + all) << split;
        ASSERT_EQ(got.comPort.size(), 2u) << split;
        EXPECT_EQ(got.comPort[0], Bytes({7, 0x10}));
        EXPECT_EQ(got.comPort[1], Bytes({1, 0, 0, 0xFF, 0xFF}));
    }
}

TEST(TelnetCodec, OutsideBinaryCrTravelsAsCrNul) {
    const std::string data = Bytes({0x0D, 0x00, 0x0D, 0x0A, 0xFF});
    std::string stream;
    (void)AppendData(stream, reinterpret_cast<const uint8_t*>(data.data()), data.size(), false);
    EXPECT_EQ(stream, Bytes({0x0D, 0x00, 0x00, 0x0D, 0x00, 0x0A, 0xFF, 0xFF}));
    TelnetReader reader;
    Collected got;
    reader.Feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), got);
    EXPECT_EQ(got.data, data);
}

struct NegotiationCase {
    const char* name;
    std::string server;
    std::string replies;
};

class TelnetNegotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(TelnetNegotiation, AnswersOnlyWhatItOwes) {
    TelnetReader reader;
    EXPECT_EQ(reader.Greeting(), Bytes({kIac, kWill, 0, kIac, kWill, 44, kIac, kDo, 0, kIac, kDo, 3}));
    Collected got;
    reader.Feed(reinterpret_cast<const uint8_t*>(GetParam().server.data()), GetParam().server.size(), got);
    EXPECT_EQ(reader.TakeReplies(), GetParam().replies);
    EXPECT_TRUE(got.data.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetNegotiation,
    ::testing::Values(
        // Answers to the client's own requests need no reply.
        NegotiationCase{"AgreesToTheRequests",
                        Bytes({kIac, kDo, 0, kIac, kDo, 44, kIac, kWill, 0, kIac, kWill, 3}), ""},
        // Options the client does not speak are refused once per request.
        NegotiationCase{"RefusesOthers", Bytes({kIac, kDo, 24, kIac, kWill, 1}),
                        Bytes({kIac, kWont, 24, kIac, kDont, 1})},
        // A request for the state an option is in already is not answered: no loop between the two.
        NegotiationCase{"IgnoresRepeats", Bytes({kIac, kDo, 0, kIac, kDo, 0, kIac, kDo, 0}), ""},
        // An option switched off after it was on is confirmed once.
        NegotiationCase{"ConfirmsSwitchingOff", Bytes({kIac, kDo, 0, kIac, kDont, 0, kIac, kDont, 0}),
                        Bytes({kIac, kWont, 0})},
        // Bare commands (NOP, GA) and an unknown subnegotiation carry nothing.
        NegotiationCase{"SkipsBareCommands", Bytes({kIac, 241, kIac, 249, kIac, kSb, 24, 1, kIac, kSe}), ""}),
    [](const ::testing::TestParamInfo<NegotiationCase>& info) { return info.param.name; });

TEST(TelnetCodec, RefusalOfComPortIsSeen) {
    TelnetReader reader;
    (void)reader.Greeting();
    Collected got;
    const std::string refusal = Bytes({kIac, kDont, 44});
    reader.Feed(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size(), got);
    EXPECT_TRUE(reader.ComPortAnswered());
    EXPECT_FALSE(reader.ComPortAccepted());
}

TEST(TelnetCodec, HostileStreamStaysBounded) {
    TelnetReader reader = BinaryReader();
    Collected got;
    // An endless subnegotiation: kept to its first bytes, and nothing comes out of it.
    std::string sub = Bytes({kIac, kSb, 44, 107});
    sub.append(100000, '\x10');
    reader.Feed(reinterpret_cast<const uint8_t*>(sub.data()), sub.size(), got);
    EXPECT_TRUE(got.comPort.empty());
    // A command inside it ends it unread and counts itself; data follows.
    const std::string rest = Bytes({kIac, kWill, 1, 'A'});
    reader.Feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), got);
    EXPECT_EQ(got.data, "A");
    // A flood of requests gets no more replies than the queue holds.
    std::string flood;
    for (int i = 0; i < 10000; ++i) {
        flood += Bytes({kIac, kDo, 24, kIac, kDont, 24});
    }
    reader.Feed(reinterpret_cast<const uint8_t*>(flood.data()), flood.size(), got);
    EXPECT_LE(reader.TakeReplies().size(), kMaxQueuedReplies);
}

TEST(NetworkPortName, ParsesHostsAndPorts) {
    struct Case {
        const char* name;
        const char* host;
        uint16_t port;
    };
    for (const Case& c : {Case{"rfc2217://reader.shop:4001", "reader.shop", 4001},
                          Case{"RFC2217://10.0.0.7:1", "10.0.0.7", 1},
                          Case{"rfc2217://[fe80::1%eth0]:65535", "fe80::1%eth0", 65535}}) {
        NetworkAddress address;
        ASSERT_TRUE(ParseNetworkPortName(c.name, &address)) << c.name;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
    EXPECT_FALSE(IsNetworkPortName("COM1"));
    EXPECT_FALSE(IsNetworkPortName("rfc2217:/x:1"));
    EXPECT_FALSE(IsNetworkPortName(nullptr));
    EXPECT_TRUE(IsNetworkPortName("rfc2217://"));
}

}  // namespace
}  // namespace nyq::platform::network
