// SPDX-License-Identifier: MIT
// CNYQPS2, the PS/2 channel: a reader in the keyboard line, reached through the keyboard controller.
// It writes bytes to the controller's data port and takes the reader's answers out of the capture
// rings, which its keyboard hook fills.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/hardware_access.h"
#include "platform/platform.h"
#include "ps2/command_gate.h"

namespace nyq {

class CNYQPS2 {
  public:
    // A pause of the readers; their limits are counted in pauses.
    static constexpr uint32_t kPauseMs = 20;
    // ReadScanCodes gives up on the 101st pause, ReadDigits on the 51st.
    static constexpr int kScanCodePauseLimit = 100;
    static constexpr int kDigitPauseLimit = 50;
    // WaitInputEmpty reads the status port this often without a pause, then pauses between reads and
    // gives up where ReadDigits does: a byte normally leaves the controller within the first reads.
    static constexpr int kInputPollsWithoutPause = 4096;
    static constexpr int kInputPauseLimit = kDigitPauseLimit;

    // A closed channel on `hardware`, pausing on `clock`, which must outlive it.
    CNYQPS2(std::shared_ptr<platform::HardwareAccess> hardware, platform::Clock& clock);
    CNYQPS2(const CNYQPS2&) = delete;
    CNYQPS2& operator=(const CNYQPS2&) = delete;
    // Does not close the channel: whoever destroys an open channel calls Close first.
    virtual ~CNYQPS2();

    // Opens the hardware access and installs the keyboard hook. False when this channel is open
    // already, when another channel of the process holds the hook, or when the hardware access
    // cannot be opened.
    bool Open();
    // Removes the hook and closes the hardware access; nothing on a closed channel. A command that
    // another thread runs on the channel ends at its next port access or pause, and Close waits for
    // it first (polling every kCloseWaitStepMs of real time): at most one pause of kPauseMs, or the
    // progress report that the host's callback is making, or the reading of a firmware file. From
    // inside a command of the channel on that command's thread it only marks the channel closing, and
    // the command's end closes it (see EndCommand).
    void Close();
    bool IsOpen() const { return tvicHandle != nullptr; }

    // Run by NYQControlPS2 around each command, on the host's thread. BeginCommand is false when the
    // channel is closing (the command must not run); EndCommand follows every BeginCommand and is true
    // when the channel was closed from inside a command and this one was the last: the caller then
    // calls Close and destroys the channel.
    bool BeginCommand();
    bool EndCommand() { return gate.Leave(); }
    // NYQClosePS2 from inside a command of this channel on its own thread (the host's progress
    // callback): true when that is so, and the channel is then marked closing and left to EndCommand;
    // false (nothing done) when the caller closes it with Close.
    bool CloseFromItsOwnCommand();

    // Real time between two looks of Close at the commands still inside.
    static constexpr uint32_t kCloseWaitStepMs = 1;

    // Empties both capture rings, then writes the bytes to the data port one by one, each once the
    // controller can take it. The count, or -1 when the channel is closed or the controller stopped
    // taking bytes (the bytes after that one are not written).
    int32_t SendBytes(const uint8_t* bytes, int32_t count);
    // True once the controller's input buffer is empty; false on a closed channel or when it stays
    // full past the limit.
    bool WaitInputEmpty();
    // Take `count` codes or characters from their ring within the pause limit: the count, or -1 when
    // the channel is closed or they did not come in time (what was taken stays in the buffer).
    int32_t ReadScanCodes(uint8_t* buffer, int32_t count);
    int32_t ReadDigits(uint8_t* buffer, int32_t count);

  private:
    // Whether a command may go on touching the port: the channel is open and no close has begun.
    bool Usable() const { return tvicHandle != nullptr && !gate.Closing(); }

    std::shared_ptr<platform::HardwareAccess> hardware;
    platform::Clock& clock;
    platform::HardwareHandle tvicHandle = nullptr;
    ps2::CommandGate gate;
};

}  // namespace nyq
