// SPDX-License-Identifier: MIT
#include "platform/network/telnet_codec.h"

namespace nyq::platform::network {
namespace {

// Turns the server's Telnet stream into serial data and COM-PORT answers, and encodes what goes
// the other way. Feed runs a state machine byte by byte, handing data and subnegotiations to the
// TelnetEvents sink as they complete. Option requests go through Negotiate, whose answers wait in
// a queue until TakeReplies collects them, since nothing here sends. AppendData and AppendComPort
// keep no state, so writes can encode without the lock that guards the reader.
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kNul = 0x00;

// The options the client takes on its own side, and those it lets the server take.
bool OursSupported(uint8_t option) {
    return option == kOptionBinary || option == kOptionComPort || option == kOptionSuppressGoAhead;
}
// COM-PORT is missing here because the client offers it and the server only agrees with DO; a
// server's own WILL for it is answered DONT.
bool TheirsSupported(uint8_t option) {
    return option == kOptionBinary || option == kOptionSuppressGoAhead;
}

void AppendCommand(std::string& out, uint8_t verb, uint8_t option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

}  // namespace

// Marks each option as asked, so that the server's answer settles it without another reply. It has
// to go out before the stream is fed.
std::string TelnetReader::Greeting() {
    std::string greeting;
    for (const uint8_t option : {kOptionBinary, kOptionComPort}) {
        ours[option] = State::kAsked;
        AppendCommand(greeting, kWill, option);
    }
    for (const uint8_t option : {kOptionBinary, kOptionSuppressGoAhead}) {
        theirs[option] = State::kAsked;
        AppendCommand(greeting, kDo, option);
    }
    return greeting;
}

std::string TelnetReader::TakeReplies() {
    std::string taken;
    // The swap leaves the queue empty, so each reply is handed out once.
    taken.swap(replies);
    return taken;
}

void TelnetReader::Reply(uint8_t replyVerb, uint8_t option) {
    // A reply that does not fit is dropped whole, because part of a three-byte command would
    // corrupt the stream.
    if (replies.size() + 3 <= kMaxQueuedReplies) {
        AppendCommand(replies, replyVerb, option);
    }
}

// A simplified form of the rules of RFC 1143: a request for the state an option is already in is
// not answered, which keeps two sides from answering each other for ever; an answer to the client's
// own request is taken without a reply.
void TelnetReader::Negotiate(uint8_t request, uint8_t option) {
    const bool aboutOurs = request == kDo || request == kDont;
    const bool enable = request == kDo || request == kWill;
    State& state = aboutOurs ? ours[option] : theirs[option];
    const bool supported = aboutOurs ? OursSupported(option) : TheirsSupported(option);
    // DONT counts as an answer too, which lets the device's start tell a refusal from a timeout.
    if (option == kOptionComPort && aboutOurs) {
        comPortAnswered = true;
    }
    if (enable) {
        if (state == State::kYes) {
            return;
        }
        if (supported) {
            if (state == State::kNo) {
                Reply(aboutOurs ? kWill : kDo, option);
            }
            state = State::kYes;
        } else {
            // An unsupported option stays out of kYes, so every repeated request is refused again.
            state = State::kNo;
            Reply(aboutOurs ? kWont : kDont, option);
        }
        return;
    }
    if (state == State::kYes) {
        Reply(aboutOurs ? kWont : kDont, option);
    }
    state = State::kNo;
}

void TelnetReader::Data(uint8_t byte, TelnetEvents& events) {
    // Outside binary mode a CR travels as CR NUL: the NUL is the stream's, not the reader's.
    const bool stuffed = lastWasCr && byte == kNul && !ReceivesBinary();
    // Kept between Feed calls, so a pair split over two buffers still matches. Outside binary mode
    // 0D 00 00 gives 0D 00: only the first NUL is dropped.
    lastWasCr = byte == kCr;
    if (!stuffed) {
        events.OnData(byte);
    }
}

void TelnetReader::EndSubnegotiation(TelnetEvents& events) {
    // The length excludes the option byte. An empty subnegotiation leaves subOption from an
    // earlier one, and the length test keeps that from being used.
    if (subOption == kOptionComPort && subLength > 0) {
        events.OnComPort(sub[0], sub + 1, subLength - 1u);
    }
    phase = Phase::kData;
}

// The phase outlives the call, so a command may be cut anywhere between two buffers.
void TelnetReader::Feed(const uint8_t* bytes, size_t length, TelnetEvents& events) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        switch (phase) {
            case Phase::kData:
                if (byte == kIac) {
                    phase = Phase::kCommand;
                } else {
                    Data(byte, events);
                }
                break;
            case Phase::kCommand:
                if (byte == kIac) {
                    phase = Phase::kData;
                    Data(byte, events);
                } else if (byte >= kWill && byte <= kDont) {
                    verb = byte;
                    phase = Phase::kOption;
                } else if (byte == kSb) {
                    subStarted = false;
                    subLength = 0;
                    phase = Phase::kSub;
                } else {
                    // NOP, GA, AYT and the other bare commands carry nothing for a serial line.
                    phase = Phase::kData;
                }
                break;
            case Phase::kOption:
                Negotiate(verb, byte);
                phase = Phase::kData;
                break;
            case Phase::kSub:
            case Phase::kSubIac:
                // A doubled IAC passes both tests and is stored below as one value byte.
                if (phase == Phase::kSub && byte == kIac) {
                    phase = Phase::kSubIac;
                    break;
                }
                if (phase == Phase::kSubIac && byte != kIac) {
                    if (byte == kSe) {
                        EndSubnegotiation(events);
                    } else {
                        // A command inside a subnegotiation ends it unread; the command counts.
                        phase = Phase::kCommand;
                        // Makes the loop read this byte again as a command. At index 0 the
                        // unsigned counter wraps and the loop's increment brings it back to 0.
                        --i;
                    }
                    break;
                }
                phase = Phase::kSub;
                if (!subStarted) {
                    subStarted = true;
                    subOption = byte;
                } else if (subLength < sizeof sub) {
                    // Bytes beyond the buffer are dropped, and the shortened value is still
                    // delivered at the end.
                    sub[subLength++] = byte;
                }
                break;
        }
    }
}

// Returns the encoded size, not the data count: FF 0D outside binary mode becomes FF FF 0D 00 and
// gives 4. Each byte is encoded without regard to its neighbours, which lets a stalled write
// re-encode byte by byte to find where it stopped.
size_t AppendData(std::string& out, const uint8_t* data, size_t length, bool binary) {
    const size_t before = out.size();
    for (size_t i = 0; i < length; ++i) {
        out.push_back(static_cast<char>(data[i]));
        if (data[i] == kIac) {
            out.push_back(static_cast<char>(kIac));
        } else if (data[i] == kCr && !binary) {
            out.push_back(static_cast<char>(kNul));
        }
    }
    return out.size() - before;
}

// The framing IACs are pushed singly, while code and value go through AppendData to be doubled: a
// mask of FF travels as FF FF. Passing binary as true keeps a NUL from being added after a 0D in
// the value.
void AppendComPort(std::string& out, ComPortCommand command, const uint8_t* value, size_t length) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(kSb));
    out.push_back(static_cast<char>(kOptionComPort));
    const auto code = static_cast<uint8_t>(command);
    (void)AppendData(out, &code, 1, true);
    (void)AppendData(out, value, length, true);
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(kSe));
}

}  // namespace nyq::platform::network
