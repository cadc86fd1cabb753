// SPDX-License-Identifier: MIT
// Linux: the /dev/ttyS* nodes (COM1 to COM10 are ttyS0 to ttyS9) with their driver from /sys/class/tty,
// the USB-serial devices with the stable names that udev gives them under /dev/serial/by-id and the
// identity of the USB device behind each, and the ttys that the kernel's console writes to.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port_inventory.h"
#include "reader_connection.h"

namespace nyq::tool {
namespace {

constexpr int kComPorts = 10;
// The USB device lies a few levels above a tty's device: port, interface, device.
constexpr int kLevelsUp = 5;

std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const struct dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The USB device's attributes, from the directory that has idVendor; its interface is the level
// below it, where the tty's own device hangs.
UsbIdentity ReadUsbIdentity(const std::string& usbDevice, const std::string& interface) {
    UsbIdentity usb;
    usb.vendorId = FirstLine(usbDevice + "/idVendor");
    usb.productId = FirstLine(usbDevice + "/idProduct");
    usb.serialNumber = FirstLine(usbDevice + "/serial");
    usb.manufacturer = FirstLine(usbDevice + "/manufacturer");
    usb.product = FirstLine(usbDevice + "/product");
    const std::string name = BaseName(interface);
    usb.location = name.find(':') != std::string::npos ? name : BaseName(usbDevice);
    return usb;
}

// The driver of the device behind a tty, the USB device above it if there is one, and the product
// name of the first ancestor that has one. The serial core's own layer (the serial-base bus) is passed
// over for the driver beneath it.
void DescribeFromSys(const std::string& sys, const std::string& tty, PortEntry* entry) {
    std::string device = RealPath(sys + "/class/tty/" + tty + "/device");
    std::string below;
    for (int level = 0; !device.empty() && level < kLevelsUp;
         ++level, below = device, device = Parent(device)) {
        const std::string driver = RealPath(device + "/driver");
        if (entry->driver.empty() && !driver.empty() && driver.find("/serial-base/") == std::string::npos) {
            entry->driver = BaseName(driver);
        }
        if (!entry->usb && !FirstLine(device + "/idVendor").empty()) {
            entry->usb = ReadUsbIdentity(device, below);
        }
        const std::string product = FirstLine(device + "/product");
        if (entry->description.empty() && !product.empty()) {
            std::string maker = FirstLine(device + "/manufacturer");
            entry->description = maker.empty() ? product : maker.append(" ").append(product);
        }
    }
    // The 8250 driver keeps a node for every port it might have; type 0 means no UART answered.
    const std::string type = FirstLine(sys + "/class/tty/" + tty + "/type");
    if (type == "0") {
        entry->present = false;
    }
}

bool IsUsbSerialName(const std::string& tty) {
    return tty.rfind("ttyUSB", 0) == 0 || tty.rfind("ttyACM", 0) == 0;
}

// The ttys that the kernel's console writes to, as the kernel lists them: the active consoles in
// sysfs ("tty0 ttyS0") and the first column of /proc/consoles.
std::vector<std::string> ConsoleTtys(const std::string& root) {
    std::vector<std::string> names;
    std::istringstream active(FirstLine(root + "/sys/class/tty/console/active"));
    for (std::string name; active >> name;) {
        names.push_back(name);
    }
    std::ifstream consoles(root + "/proc/consoles");
    for (std::string line; std::getline(consoles, line);) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name) {
            names.push_back(name);
        }
    }
    return names;
}

bool IsConsole(const std::vector<std::string>& consoles, const std::string& tty) {
    return std::find(consoles.begin(), consoles.end(), tty) != consoles.end();
}

// The tty's name behind a port as --port takes it: COMn (matched as the library matches it, "com1"
// too) is ttyS(n-1); a path is followed through its links (the by-id names, a udev rule's own) to the
// node.
std::string TtyOfPort(const std::string& port, const std::string& root) {
    const int number = ComPortNumber(port);
    if (number != 0) {
        return "ttyS" + std::to_string(number - 1);
    }
    const std::string node = RealPath(root + port);
    return node.empty() ? std::string() : BaseName(node);
}

}  // namespace

std::vector<PortEntry> ListPorts(const std::string& systemRoot) {
    const std::string sys = systemRoot + "/sys";
    const std::string dev = systemRoot + "/dev/";
    const std::vector<std::string> consoles = ConsoleTtys(systemRoot);
    std::vector<PortEntry> ports;
    for (int number = 1; number <= kComPorts; ++number) {
        const std::string tty = "ttyS" + std::to_string(number - 1);
        struct stat node {};
        if (stat((dev + tty).c_str(), &node) != 0) {
            continue;
        }
        PortEntry entry;
        entry.port = "COM" + std::to_string(number);
        entry.device = "/dev/" + tty;
        entry.console = IsConsole(consoles, tty);
        DescribeFromSys(sys, tty, &entry);
        ports.push_back(entry);
    }
    const std::string byIdDirectory = dev + "serial/by-id/";
    const std::vector<std::string> byId = Entries(byIdDirectory);
    for (const std::string& tty : Entries(dev)) {
        if (!IsUsbSerialName(tty)) {
            continue;
        }
        PortEntry entry;
        entry.device = "/dev/" + tty;
        entry.console = IsConsole(consoles, tty);
        DescribeFromSys(sys, tty, &entry);
        // The stable name survives replugging in another socket: the better thing to give --port.
        const std::string node = RealPath(dev + tty);
        for (const std::string& link : byId) {
            if (!node.empty() && RealPath(byIdDirectory + link) == node) {
                entry.device = "/dev/serial/by-id/" + link;
                entry.description += (entry.description.empty() ? "" : ", ") + ("/dev/" + tty);
            }
        }
        ports.push_back(entry);
    }
    return ports;
}

std::string SystemConsoleNote(const std::string& port, const std::string& systemRoot) {
    const std::string tty = TtyOfPort(port, systemRoot);
    if (tty.empty() || !IsConsole(ConsoleTtys(systemRoot), tty)) {
        return {};
    }
    return "/dev/" + tty +
           " is the system console, as the kernel lists it: the kernel writes its messages there, and its "
           "lines "
           "say nothing about a reader";
}

}  // namespace nyq::tool
