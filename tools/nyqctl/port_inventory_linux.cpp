// SPDX-License-Identifier: MIT
// Linux: the /dev/ttyS* nodes (COM1 to COM10 are ttyS0 to ttyS9) with their driver from /sys/class/tty,
// and the USB-serial devices with the stable names that udev gives them under /dev/serial/by-id.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "port_inventory.h"

namespace nyq::tool {
namespace {

constexpr int kComPorts = 10;
constexpr const char* kByIdDirectory = "/dev/serial/by-id";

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

// The driver of the device behind a tty, and the product name of the first ancestor that has one (a
// USB device). The serial core's own layer (the serial-base bus) is passed over for the driver beneath it.
void DescribeFromSys(const std::string& tty, PortEntry* entry) {
    std::string device = RealPath("/sys/class/tty/" + tty + "/device");
    for (int level = 0; !device.empty() && level < 5; ++level, device = Parent(device)) {
        const std::string driver = RealPath(device + "/driver");
        if (entry->driver.empty() && !driver.empty() && driver.find("/serial-base/") == std::string::npos) {
            entry->driver = BaseName(driver);
        }
        const std::string product = FirstLine(device + "/product");
        if (entry->description.empty() && !product.empty()) {
            std::string maker = FirstLine(device + "/manufacturer");
            entry->description = maker.empty() ? product : maker.append(" ").append(product);
        }
    }
    // The 8250 driver keeps a node for every port it might have; type 0 means no UART answered.
    const std::string type = FirstLine("/sys/class/tty/" + tty + "/type");
    if (type == "0") {
        entry->present = false;
    }
}

bool IsUsbSerialName(const std::string& tty) {
    return tty.rfind("ttyUSB", 0) == 0 || tty.rfind("ttyACM", 0) == 0;
}

}  // namespace

std::vector<PortEntry> ListPorts() {
    std::vector<PortEntry> ports;
    for (int number = 1; number <= kComPorts; ++number) {
        const std::string tty = "ttyS" + std::to_string(number - 1);
        struct stat node {};
        if (stat(("/dev/" + tty).c_str(), &node) != 0) {
            continue;
        }
        PortEntry entry;
        entry.port = "COM" + std::to_string(number);
        entry.device = "/dev/" + tty;
        DescribeFromSys(tty, &entry);
        ports.push_back(entry);
    }
    const std::vector<std::string> byId = Entries(kByIdDirectory);
    for (const std::string& tty : Entries("/dev")) {
        if (!IsUsbSerialName(tty)) {
            continue;
        }
        PortEntry entry;
        entry.device = "/dev/" + tty;
        DescribeFromSys(tty, &entry);
        // The stable name survives replugging in another socket: the better thing to give --port.
        for (const std::string& link : byId) {
            if (RealPath(std::string(kByIdDirectory) + "/" + link) == entry.device) {
                entry.device = std::string(kByIdDirectory) + "/" + link;
                entry.description += (entry.description.empty() ? "" : ", ") + ("/dev/" + tty);
            }
        }
        ports.push_back(entry);
    }
    return ports;
}

}  // namespace nyq::tool
