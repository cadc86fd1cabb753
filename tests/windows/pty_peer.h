// SPDX-License-Identifier: MIT
// What the far end of the raw-transfer port (pty_peer.cpp) does with the bytes it receives, shared
// by that program and the Windows checks that rely on it.
#pragma once

namespace nyq::wintest {

// Every byte is answered with that byte exclusive-or this mask.
constexpr unsigned char kPeerAnswerMask = 0x20;
// After this text the peer sends, 500 ms later and on its own, the byte with which a reader starts a
// frame.
constexpr char kPeerRingText[] = "ring";
constexpr unsigned char kPeerFrameStart = 0x02;

}  // namespace nyq::wintest
