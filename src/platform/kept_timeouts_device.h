// SPDX-License-Identifier: MIT
// A serial device whose communications timeouts are kept by the device object itself and spent by its
// own transfers (through ReadTimer), as on a tty or a network connection, which know no timeouts of the
// Win32 kind. The device's transfers read `timeouts` on the thread that runs them; SetTimeouts and
// GetTimeouts run under the session's port lock, as every transfer does, so no lock of its own is needed.
#pragma once

#include "platform/platform.h"

namespace nyq::platform {

class KeptTimeoutsDevice : public SerialDevice {
  public:
    bool SetTimeouts(const CommTimeouts& newTimeouts) override {
        timeouts = newTimeouts;
        return true;
    }

    bool GetTimeouts(CommTimeouts* current) override {
        if (current == nullptr) {
            return false;
        }
        *current = timeouts;
        return true;
    }

  protected:
    CommTimeouts timeouts;
};

}  // namespace nyq::platform
