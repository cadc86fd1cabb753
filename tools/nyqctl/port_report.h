// SPDX-License-Identifier: MIT
// What `nyqctl ports` prints about the ports of ListPorts: a JSON record with one object per port, and
// text in the manner of pySerial's `list_ports -v`, with the USB identity that a udev rule matches.
#pragma once

#include <string>
#include <vector>

#include "json_record.h"
#include "port_inventory.h"

namespace nyq::tool {

struct PortReport {
    JsonRecord record;  // {"ports":[{"port":...,"device":...,...,"usb":{...} or absent}]}
    std::string text;
};

PortReport DescribePorts(const std::vector<PortEntry>& ports);

}  // namespace nyq::tool
