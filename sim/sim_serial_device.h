// SPDX-License-Identifier: MIT
// The host's end of a SimSerialLine, as the library sees a COM device.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace nyq::sim {

class SimSerialLine;

class SimSerialDevice final : public platform::SerialDevice {
  public:
    explicit SimSerialDevice(std::shared_ptr<SimSerialLine> line);
    ~SimSerialDevice() override;

    bool SetupQueues(uint32_t receiveQueue, uint32_t transmitQueue) override;
    bool ApplyLineSettings(const platform::LineSettings& settings) override;
    bool SetTimeouts(const platform::CommTimeouts& timeouts) override;
    bool GetTimeouts(platform::CommTimeouts* timeouts) override;
    bool Purge(uint32_t flags) override;
    bool EscapeFunction(platform::LineFunction function) override;
    bool GetModemStatus(uint32_t* status) override;
    bool Read(void* buffer, uint32_t length, uint32_t* transferred) override;
    bool Write(const void* data, uint32_t length, uint32_t* transferred) override;
    bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) override;
    void InterruptRead() override;
    void ClearReadInterrupt() override;
    void CancelTransfers() override;

  private:
    std::shared_ptr<SimSerialLine> line;
};

}  // namespace nyq::sim
