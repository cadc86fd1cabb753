// SPDX-License-Identifier: MIT
#include "port_report.h"

#include "commands.h"

namespace nyq::tool {
namespace {

void Append(std::string* list, const std::string& item) {
    if (!item.empty()) {
        *list += (list->empty() ? "" : ", ") + item;
    }
}

JsonRecord UsbRecord(const UsbIdentity& usb) {
    JsonRecord record;
    record.Set("vid", usb.vendorId).Set("pid", usb.productId).Set("serial_number", usb.serialNumber);
    record.Set("manufacturer", usb.manufacturer).Set("product", usb.product).Set("location", usb.location);
    return record;
}

// pySerial's hwid: "USB VID:PID=0403:6001 SER=A12345 LOCATION=1-1.4:1.0".
std::string HardwareId(const UsbIdentity& usb) {
    std::string id = "USB VID:PID=" + usb.vendorId + ":" + usb.productId;
    if (!usb.serialNumber.empty()) {
        id += " SER=" + usb.serialNumber;
    }
    if (!usb.location.empty()) {
        id += " LOCATION=" + usb.location;
    }
    return id;
}

}  // namespace

PortReport DescribePorts(const std::vector<PortEntry>& ports) {
    PortReport report;
    std::vector<JsonRecord> records;
    for (const PortEntry& entry : ports) {
        JsonRecord record;
        record.Set("port", entry.port).Set("device", entry.device).Set("driver", entry.driver);
        record.Set("description", entry.description)
            .Set("present", entry.present)
            .Set("console", entry.console);
        if (entry.usb) {
            record.Set("usb", UsbRecord(*entry.usb));
        }
        records.push_back(record);

        std::string about = entry.driver;
        Append(&about, entry.description);
        if (!entry.present) {
            Append(&about, "no hardware behind it");
        }
        if (entry.console) {
            Append(&about, "the system console: the kernel writes its messages here");
        }
        report.text +=
            Format("%-6s %-28s", (entry.port.empty() ? "-" : entry.port).c_str(), entry.device.c_str());
        report.text += (about.empty() ? "" : " " + about) + "\n";
        if (entry.usb) {
            const UsbIdentity& usb = *entry.usb;
            report.text += Format("       hwid: %s\n", HardwareId(usb).c_str());
            report.text += Format("       manufacturer: %s\n",
                                  (usb.manufacturer.empty() ? "-" : usb.manufacturer).c_str());
            report.text += Format("       product: %s\n", (usb.product.empty() ? "-" : usb.product).c_str());
            // What a udev rule matches to give this adapter a name of its own.
            std::string rule =
                "ATTRS{idVendor}==\"" + usb.vendorId + "\", ATTRS{idProduct}==\"" + usb.productId + "\"";
            if (!usb.serialNumber.empty()) {
                rule += ", ATTRS{serial}==\"" + usb.serialNumber + "\"";
            }
            report.text += Format("       udev: %s\n", rule.c_str());
        }
    }
    if (ports.empty()) {
        report.text = "no serial ports found\n";
    }
    report.record.Set("ports", records);
    return report;
}

}  // namespace nyq::tool
