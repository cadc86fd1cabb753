// SPDX-License-Identifier: MIT
// The network transport against small scripted servers on the loopback, for what ser2net cannot be
// made to do: be silent, refuse the COM-PORT option, refuse a setting, send an endless subnegotiation,
// drop or stall the connection. Each open ends within its bounds with the cause in errno, and nothing
// hangs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "network/ser2net_server.h"
#include "platform/platform.h"

namespace nyq {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;
constexpr uint8_t kComPort = 44;

enum class Script {
    kSilent,                 // takes the connection and never says a word
    kRefusesComPort,         // answers the COM-PORT offer with DONT
    kEndlessSubnegotiation,  // opens a subnegotiation and never ends it
    kComPort,                // a device server: answers every setting, acknowledges purges
    kDropsOnData,            // as kComPort, and closes the connection when the first data byte comes
    kStallsOnData,           // as kComPort, and stops reading once the first data byte comes
    kFloods,                 // as kComPort, and sends IAC IAC (data FFh) without end, read or not
};

// One connection at a time on a port of its own, served by a thread.
class ScriptedServer {
  public:
    ScriptedServer(Script script, uint32_t refusedBaud = 0, bool ipv6 = false)
        : script(script), refusedBaud(refusedBaud) {
        listener = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t size = 0;
        if (ipv6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            size = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof *v4;
        }
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 4) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
        (void)close(listener);
    }

    std::string Name(const char* host = "127.0.0.1") const {
        return std::string("rfc2217://") + host + ":" + std::to_string(port);
    }
    int port = 0;

  private:
    bool Readable(int fd, int ms) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, ms) > 0;
    }

    void Send(int fd, const std::vector<uint8_t>& bytes) {
        (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    void Serve() {
        while (!stop) {
            if (!Readable(listener, 20)) {
                continue;
            }
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Talk(fd);
                (void)close(fd);
            }
        }
    }

    void Talk(int fd) {
        if (script == Script::kEndlessSubnegotiation) {
            Send(fd, {kIac, kSb, kComPort, 107});
            const std::vector<uint8_t> filler(4096, 0x10);
            while (!stop) {
                Send(fd, filler);
                (void)Readable(fd, 5);
                uint8_t drain[4096];
                (void)recv(fd, drain, sizeof drain, MSG_DONTWAIT);
            }
            return;
        }
        if (script != Script::kSilent && script != Script::kRefusesComPort) {
            Send(fd, {kIac, kSb, kComPort, 107, 0x10 | 0x20, kIac, kSe});
        }
        std::vector<uint8_t> sub;
        enum { kData, kCommand, kOption, kSub, kSubIac } phase = kData;
        uint8_t verb = 0;
        bool stalled = false;
        const std::vector<uint8_t> flood(8192, kIac);
        while (!stop) {
            if (script == Script::kFloods) {
                (void)send(fd, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            if (stalled || !Readable(fd, script == Script::kFloods ? 1 : 20)) {
                std::this_thread::sleep_for(milliseconds(stalled ? 20 : 0));
                continue;
            }
            uint8_t buffer[512];
            const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return;
            }
            for (ssize_t i = 0; i < count; ++i) {
                const uint8_t byte = buffer[i];
                switch (phase) {
                    case kData:
                        if (byte == kIac) {
                            phase = kCommand;
                        } else if (script == Script::kDropsOnData) {
                            return;
                        } else if (script == Script::kStallsOnData) {
                            stalled = true;
                        }
                        break;
                    case kCommand:
                        phase = byte == kSb ? kSub : (byte >= kWill && byte <= kDont ? kOption : kData);
                        verb = byte;
                        sub.clear();
                        break;
                    case kOption:
                        phase = kData;
                        if (verb == kWill && byte == kComPort && script != Script::kSilent) {
                            Send(fd, {kIac, script == Script::kRefusesComPort ? kDont : kDo, kComPort});
                        }
                        break;
                    case kSub:
                        if (byte == kIac) {
                            phase = kSubIac;
                        } else {
                            sub.push_back(byte);
                        }
                        break;
                    case kSubIac:
                        if (byte == kSe) {
                            Answer(fd, sub);
                            phase = kData;
                        } else {
                            sub.push_back(byte);
                            phase = kSub;
                        }
                        break;
                }
            }
        }
    }

    // Every COM-PORT command is answered with its code plus 100 and the value put into force.
    void Answer(int fd, std::vector<uint8_t> sub) {
        if (sub.size() < 2 || sub[0] != kComPort) {
            return;
        }
        if (sub[1] == 1 && sub.size() == 6) {
            const uint32_t baud =
                (uint32_t{sub[2]} << 24) | (uint32_t{sub[3]} << 16) | (sub[4] << 8) | sub[5];
            if (baud == refusedBaud) {
                sub = {kComPort, 1, 0, 0, 0x25, 0x80};  // 9600 stays
            }
        }
        std::vector<uint8_t> answer = {kIac, kSb, kComPort, static_cast<uint8_t>(sub[1] + 100)};
        for (size_t i = 2; i < sub.size(); ++i) {
            answer.push_back(sub[i]);
            if (sub[i] == kIac) {
                answer.push_back(kIac);
            }
        }
        answer.push_back(kIac);
        answer.push_back(kSe);
        Send(fd, answer);
    }

    Script script;
    uint32_t refusedBaud;
    int listener = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// An open through the platform, as NYQOpen makes it: the device or null, the errno and the time taken.
struct OpenResult {
    bool opened;
    int error;
    steady_clock::duration took;
};

OpenResult OpenDevice(const std::string& name) {
    const auto start = steady_clock::now();
    errno = 0;
    auto device = platform::OsPlatform().OpenNetworkSerial(name);
    const int error = errno;
    return OpenResult{device != nullptr, error, steady_clock::now() - start};
}

TEST(NetworkOpen, NoServerIsRefusedAtOnce) {
    const OpenResult result = OpenDevice("rfc2217://127.0.0.1:" + std::to_string(testing::FreeTcpPort()));
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.error, ECONNREFUSED);
    EXPECT_LT(result.took, seconds(2));
    errno = 0;
    EXPECT_EQ(NYQOpen(("rfc2217://127.0.0.1:" + std::to_string(testing::FreeTcpPort())).c_str(), 9600, 0, 0),
              nullptr);
    // The cause reaches the host through NYQOpen too.
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(NetworkOpen, MalformedNamesAreInvalid) {
    for (const char* name :
         {"rfc2217://", "rfc2217://host", "rfc2217://:4000", "rfc2217://host:0", "rfc2217://host:65536",
          "rfc2217://host:40x0", "rfc2217://host:", "rfc2217://[::1]4000", "rfc2217://[::1:4000",
          "rfc2217://host:4000/path", "rfc2217://user@host:4000", "rfc2217://ho st:4000"}) {
        const OpenResult result = OpenDevice(name);
        EXPECT_FALSE(result.opened) << name;
        EXPECT_EQ(result.error, EINVAL) << name;
        errno = 0;
        EXPECT_EQ(NYQOpen(name, 9600, 0, 0), nullptr) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
}

struct FailingServerCase {
    const char* name;
    Script script;
    int error;
};

class NetworkOpenFails : public ::testing::TestWithParam<FailingServerCase> {};

TEST_P(NetworkOpenFails, WithinTheNegotiationBound) {
    ScriptedServer server(GetParam().script);
    ASSERT_NE(server.port, 0);
    const OpenResult result = OpenDevice(server.Name());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.error, GetParam().error);
    // The negotiation's 2 s and the answers' 2 s, with room for a loaded machine.
    EXPECT_LT(result.took, seconds(8));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NetworkOpenFails,
    ::testing::Values(FailingServerCase{"Silent", Script::kSilent, ETIMEDOUT},
                      FailingServerCase{"RefusesComPort", Script::kRefusesComPort, EPROTONOSUPPORT},
                      FailingServerCase{"EndlessSubnegotiation", Script::kEndlessSubnegotiation, ETIMEDOUT}),
    [](const ::testing::TestParamInfo<FailingServerCase>& info) { return info.param.name; });

TEST(NetworkOpen, TakesUpperCaseSchemeAndIpv6) {
    ScriptedServer v4(Script::kComPort);
    EXPECT_TRUE(OpenDevice("RFC2217://127.0.0.1:" + std::to_string(v4.port)).opened);
    ScriptedServer v6(Script::kComPort, 0, true);
    if (v6.port == 0) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    EXPECT_TRUE(OpenDevice(v6.Name("[::1]")).opened);
}

TEST(NetworkSession, SettingsTheServerRefusesFailTheOpenAndNYQConfigCOM) {
    ScriptedServer server(Script::kComPort, 19200);
    EXPECT_EQ(NYQOpen(server.Name().c_str(), 19200, 0, 0), nullptr);
    NYQHandle reader = NYQOpen(server.Name().c_str(), 9600, 0, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(NYQGetStatus(reader), 1);
    EXPECT_EQ(NYQConfigCOM(reader, 0, 19200, 8, 0, 0, 0), 0);
    EXPECT_EQ(NYQConfigCOM(reader, 0, 38400, 8, 2, 0, 0), 1);
    EXPECT_EQ(NYQConfigCOM(reader, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(NYQClose(reader), 1);
}

// Resident memory of the test process in KiB.
long ResidentKib() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(NetworkSession, FloodingServerNeitherHangsNorGrowsMemory) {
    ScriptedServer server(Script::kFloods);
    const long before = ResidentKib();
    const auto start = steady_clock::now();
    NYQHandle reader = NYQOpen(server.Name().c_str(), 9600, 0, 300);
    ASSERT_NE(reader, nullptr);
    // The flood stands for a reader that never stops sending: the answers to commands are lost in it,
    // and each fails within its timeouts.
    unsigned char output[8] = {};
    for (int i = 0; i < 5; ++i) {
        (void)NYQControl(reader, 5, nullptr, output);
    }
    unsigned char bytes[512];
    int got = 0;
    EXPECT_GT(NYQRead(reader, bytes, sizeof bytes, &got), 0);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(NYQClose(reader), 1);
    EXPECT_LT(steady_clock::now() - start, seconds(30));
    // The device holds at most its 64 KiB buffer; allow for the allocator and the test's own threads.
    EXPECT_LT(ResidentKib() - before, 16 * 1024);
}

struct BrokenExchangeCase {
    const char* name;
    Script script;
};

class NetworkExchangeBreaks : public ::testing::TestWithParam<BrokenExchangeCase> {};

TEST_P(NetworkExchangeBreaks, CommandFailsWithinItsTimeouts) {
    ScriptedServer server(GetParam().script);
    NYQHandle reader = NYQOpen(server.Name().c_str(), 9600, 0, 500);
    ASSERT_NE(reader, nullptr);
    unsigned char output[8] = {};
    const auto start = steady_clock::now();
    EXPECT_EQ(NYQControl(reader, 5, nullptr, output), 0);
    // The read timeout and the per-byte receive timeout, with room for a loaded machine.
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    EXPECT_NE(NYQGetLastError(reader), NYQ_OK);
    const auto closing = steady_clock::now();
    EXPECT_EQ(NYQClose(reader), 1);
    EXPECT_LT(steady_clock::now() - closing, seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Servers, NetworkExchangeBreaks,
                         ::testing::Values(BrokenExchangeCase{"Drops", Script::kDropsOnData},
                                           BrokenExchangeCase{"Stalls", Script::kStallsOnData}),
                         [](const ::testing::TestParamInfo<BrokenExchangeCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace nyq
