// SPDX-License-Identifier: MIT
// The serial ports that this machine has, for `nyqctl ports`: what a user can pass to --port and what
// stands behind each. Called on the main thread; reads the system's device lists and blocks on nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nyq::tool {

// Who made a USB-serial adapter and which one it is, as the USB device reports it (on Linux the
// sysfs attributes that a udev rule matches: idVendor, idProduct, serial, manufacturer, product).
struct UsbIdentity {
    std::string vendorId;      // four hexadecimal digits, "0403"
    std::string productId;     // "6001"
    std::string serialNumber;  // empty where the device has none
    std::string manufacturer;
    std::string product;
    std::string location;  // where it is plugged in: the USB device's and interface's names, "1-1.4:1.0"
};

struct PortEntry {
    std::string port;                // "COM3" where the library reaches it by that name, else empty
    std::string device;              // what --port takes besides COMn ("/dev/ttyUSB0"), or the system's name
    std::string driver;              // the driver that serves it, or empty where the system does not say
    std::string description;         // the hardware ("FTDI FT232R USB UART", "\Device\Serial0"), or empty
    bool present = true;             // false: the node exists but no hardware answers behind it
    bool console = false;            // the kernel's console writes its messages here: no place for a reader
    std::optional<UsbIdentity> usb;  // a USB device stands behind it
};

// `systemRoot` is where the system's /dev, /sys and /proc are found: empty for this machine's own, a
// directory with the same layout in the tests.
std::vector<PortEntry> ListPorts(const std::string& systemRoot = "");

// Why `port` (COMn or a device path, as --port takes it) is the system console, in words for the
// user, or empty when it is not (and always on systems without one).
std::string SystemConsoleNote(const std::string& port, const std::string& systemRoot = "");

}  // namespace nyq::tool
