// SPDX-License-Identifier: MIT
// The serial ports that this machine has, for `nyqctl ports`: what a user can pass to --port and what
// stands behind each.
#pragma once

#include <string>
#include <vector>

namespace nyq::tool {

struct PortEntry {
    std::string port;         // "COM3" where the library reaches it by that name, else empty
    std::string device;       // what --port takes besides COMn ("/dev/ttyUSB0"), or the system's name
    std::string driver;       // the driver that serves it, or empty where the system does not say
    std::string description;  // the hardware ("FTDI FT232R USB UART", "\Device\Serial0"), or empty
    bool present = true;      // false: the node exists but no hardware answers behind it
};

std::vector<PortEntry> ListPorts();

}  // namespace nyq::tool
