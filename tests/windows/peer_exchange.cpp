// SPDX-License-Identifier: MIT
#include "peer_exchange.h"

#include <cstring>

#include "pty_peer.h"

namespace nyq::wintest {
namespace {

constexpr int kLongestExchange = 512;

}  // namespace

bool ExchangeWithPeer(const LibraryExports& nyq, NYQHandle reader, const unsigned char* data, int length) {
    if (length > kLongestExchange || nyq.write(reader, data, length) != length) {
        return false;
    }
    unsigned char answer[kLongestExchange] = {};
    int received = 0;
    int bytesRead = 0;
    while (received < length) {
        const int count = nyq.read(reader, answer + received, length - received, &bytesRead);
        if (count <= 0 || bytesRead != count) {
            return false;
        }
        received += count;
    }
    for (int i = 0; i < length; ++i) {
        if (answer[i] != static_cast<unsigned char>(data[i] ^ kPeerAnswerMask)) {
            return false;
        }
    }
    return true;
}

bool ExchangeText(const LibraryExports& nyq, NYQHandle reader, const char* text) {
    return ExchangeWithPeer(nyq, reader, reinterpret_cast<const unsigned char*>(text),
                            static_cast<int>(std::strlen(text)));
}

}  // namespace nyq::wintest
