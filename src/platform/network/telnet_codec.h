// SPDX-License-Identifier: MIT
// The Telnet stream of a serial device server (RFC 854 with the COM-PORT option of RFC 2217), taken
// apart and put together without any system call: the network device feeds it what the socket gave
// and sends what it builds. Everything it keeps is bounded, whatever the server sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nyq::platform::network {

// Telnet commands and the options the device speaks.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionSuppressGoAhead = 3;
constexpr uint8_t kOptionComPort = 44;

// COM-PORT commands from client to server; the server answers each with the code plus 100.
enum class ComPortCommand : uint8_t {
    kSetBaudRate = 1,
    kSetDataSize = 2,
    kSetParity = 3,
    kSetStopSize = 4,
    kSetControl = 5,
    kNotifyModemState = 7,
    kSetLineStateMask = 10,
    kSetModemStateMask = 11,
    kPurgeData = 12,
};
constexpr uint8_t kServerAnswerOffset = 100;

// Values of SET-PARITY, SET-STOPSIZE, SET-CONTROL and PURGE-DATA.
constexpr uint8_t kParityNone = 1;
constexpr uint8_t kParityOdd = 2;
constexpr uint8_t kParityEven = 3;
constexpr uint8_t kParityMark = 4;
constexpr uint8_t kParitySpace = 5;
constexpr uint8_t kStopOne = 1;
constexpr uint8_t kStopTwo = 2;
constexpr uint8_t kStopOneAndHalf = 3;
constexpr uint8_t kControlNoFlow = 1;
constexpr uint8_t kControlXonXoff = 2;
constexpr uint8_t kControlHardware = 3;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlDtrOff = 9;
constexpr uint8_t kControlRtsOn = 11;
constexpr uint8_t kControlRtsOff = 12;
constexpr uint8_t kPurgeReceiveBuffer = 1;
// The modem-state bits of NOTIFY-MODEMSTATE and SET-MODEMSTATE-MASK that carry line levels.
constexpr uint8_t kModemStateCts = 0x10;
constexpr uint8_t kModemStateDsr = 0x20;
constexpr uint8_t kModemStateRing = 0x40;
constexpr uint8_t kModemStateCd = 0x80;

// The longest COM-PORT value kept; longer ones (a signature) are cut, which no command the device
// waits for needs.
constexpr size_t kMaxComPortValue = 8;
// Negotiation replies queued for the server beyond this are dropped: a server that floods requests
// and never reads gets no more answers, and the memory stays bounded.
constexpr size_t kMaxQueuedReplies = 1024;

// What the reader hands on while it takes the stream apart. Called on the thread that feeds it.
class TelnetEvents {
  public:
    virtual ~TelnetEvents() = default;
    virtual void OnData(uint8_t byte) = 0;
    // A COM-PORT subnegotiation from the server: its code (100 and more for answers) and its value,
    // cut at kMaxComPortValue bytes.
    virtual void OnComPort(uint8_t code, const uint8_t* value, size_t length) = 0;
};

// The client's side of the option negotiation and the reader of the server's stream.
class TelnetReader {
  public:
    // The first words of the client: it will do COM-PORT and BINARY, and asks the server for BINARY
    // and SUPPRESS-GO-AHEAD (which a device server has on anyway).
    std::string Greeting();

    // Takes `length` bytes of the stream. Data, COM-PORT subnegotiations and negotiation answers come
    // out as they are complete; a sequence cut at the end of a buffer is finished by the next one.
    void Feed(const uint8_t* bytes, size_t length, TelnetEvents& events);

    // Takes the replies that the negotiation owes the server, in order.
    std::string TakeReplies();

    // Whether the server has answered the COM-PORT offer, and how.
    bool ComPortAnswered() const { return comPortAnswered; }
    bool ComPortAccepted() const { return ours[kOptionComPort] == State::kYes; }
    // Whether data in either direction travels without the NVT's CR NUL.
    bool SendsBinary() const { return ours[kOptionBinary] == State::kYes; }
    bool ReceivesBinary() const { return theirs[kOptionBinary] == State::kYes; }

  private:
    enum class State : uint8_t { kNo, kYes, kAsked };
    enum class Phase : uint8_t { kData, kCommand, kOption, kSub, kSubIac };

    void Negotiate(uint8_t verb, uint8_t option);
    void Reply(uint8_t verb, uint8_t option);
    void EndSubnegotiation(TelnetEvents& events);
    void Data(uint8_t byte, TelnetEvents& events);

    Phase phase = Phase::kData;
    uint8_t verb = 0;
    // The subnegotiation being read: its option, value and whether it outgrew the buffer.
    uint8_t subOption = 0;
    uint8_t subLength = 0;
    bool subStarted = false;
    uint8_t sub[kMaxComPortValue + 1] = {};
    bool lastWasCr = false;
    bool comPortAnswered = false;
    State ours[256] = {};
    State theirs[256] = {};
    std::string replies;
};

// Appends `data` to `out` as the stream carries it: IAC doubled, and CR followed by NUL while the
// client does not send binary. Returns the count of bytes appended.
size_t AppendData(std::string& out, const uint8_t* data, size_t length, bool binary);

// Appends IAC SB COM-PORT `command` `value` IAC SE, with IAC doubled inside.
void AppendComPort(std::string& out, ComPortCommand command, const uint8_t* value, size_t length);

}  // namespace nyq::platform::network
