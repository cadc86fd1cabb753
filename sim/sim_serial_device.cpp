// SPDX-License-Identifier: MIT
#include "sim_serial_device.h"

#include <utility>

#include "sim_serial_line.h"

namespace nyq::sim {

SimSerialDevice::SimSerialDevice(std::shared_ptr<SimSerialLine> line) : line(std::move(line)) {}

SimSerialDevice::~SimSerialDevice() {
    line->ReleaseDevice();
}

bool SimSerialDevice::SetupQueues(uint32_t /*receiveQueue*/, uint32_t /*transmitQueue*/) {
    return true;
}

bool SimSerialDevice::ApplyLineSettings(const platform::LineSettings& settings) {
    return line->ApplyLineSettings(settings);
}

bool SimSerialDevice::SetTimeouts(const platform::CommTimeouts& timeouts) {
    return line->SetTimeouts(timeouts);
}

bool SimSerialDevice::GetTimeouts(platform::CommTimeouts* timeouts) {
    return line->GetTimeouts(timeouts);
}

bool SimSerialDevice::Purge(uint32_t flags) {
    return line->Purge(flags);
}

bool SimSerialDevice::EscapeFunction(platform::LineFunction function) {
    return line->EscapeFunction(function);
}

bool SimSerialDevice::GetModemStatus(uint32_t* status) {
    return line->GetModemStatus(status);
}

bool SimSerialDevice::Read(void* buffer, uint32_t length, uint32_t* transferred) {
    return line->Read(buffer, length, transferred);
}

bool SimSerialDevice::Write(const void* data, uint32_t length, uint32_t* transferred) {
    return line->Write(data, length, transferred);
}

bool SimSerialDevice::ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) {
    return line->ReadByteInterruptibly(byte, transferred);
}

void SimSerialDevice::InterruptRead() {
    line->InterruptRead();
}

void SimSerialDevice::CancelTransfers() {
    line->CancelTransfers();
}

void SimSerialDevice::ClearReadInterrupt() {
    line->ClearReadInterrupt();
}

}  // namespace nyq::sim
