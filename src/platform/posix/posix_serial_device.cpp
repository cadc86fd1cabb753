#include "platform/posix/posix_serial_device.h"

namespace nyq::platform {

std::string DevicePathForPort(int portNumber) { return "/dev/ttyS" + std::to_string(portNumber - 1); }

std::unique_ptr<SerialDevice> OpenPosixSerialDevice(const std::string& /*path*/) { return nullptr; }

}  // namespace nyq::platform
