// SPDX-License-Identifier: MIT
// `nyqctl ports` and `status` on a made-up machine: a directory with the layout of /dev, /sys and
// /proc, holding two legacy ports, a disconnected one, an FTDI adapter, a CDC ACM board and a console
// on a serial line, so that the USB identity and the console are read as the kernel presents them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "nyqctl_paths.h"
#include "port_inventory.h"
#include "port_report.h"

namespace nyq::tool {
namespace {

namespace fs = std::filesystem;

// Builds a small tree of files and symbolic links in place of /dev, /sys and /proc, and checks
// what the port listing, the report and the console note make of it. The fixture lays the tree out
// afresh for each test and hands its root to the code under test. ListPorts reads the tree,
// DescribePorts turns the entries into text and JSON without needing the root, and
// SystemConsoleNote takes a port name together with the root. The last test does without the
// fixture.
constexpr const char* kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";

class FakeSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        // A run killed before TearDown can leave a tree under a process number that comes round
        // again, and creating a link that already exists throws.
        fs::remove_all(root);
        for (const char* node : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyACM0", "tty0"}) {
            Write("dev/" + std::string(node), "");
        }
        // A relative target counts from the link's own directory: dev/serial/by-id/../../ttyUSB0
        // is dev/ttyUSB0.
        Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0", "../../ttyUSB0");

        // Legacy UARTs: one that answered, one node without hardware, one more the console uses.
        Tty("ttyS0", "devices/pnp0/00:00", "bus/pnp/drivers/serial");
        Tty("ttyS1", "devices/platform/serial8250", "bus/platform/drivers/serial8250");
        // Only ttyS1 has a type file, and its 0 goes with the one port expected as not present;
        // ports without the file count as present.
        Write("sys/class/tty/ttyS1/type", "0\n");
        Tty("ttyS2", "devices/pnp0/00:02", "bus/pnp/drivers/serial");

        // A USB-serial adapter: USB device 1-1, its interface 1-1:1.0, the usb-serial port ttyUSB0.
        UsbDevice("devices/pci0000:00/usb1/1-1", "0403", "6001", "A12345", "FTDI", "FT232R USB UART");
        // The device link ends below the interface here, so idVendor lies two levels up; for
        // ttyACM0 it lies one level up.
        Tty("ttyUSB0", "devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "bus/usb-serial/drivers/ftdi_sio");
        // A CDC ACM board without a serial number: the tty's device is the interface itself.
        UsbDevice("devices/pci0000:00/usb1/1-2", "2341", "0043", "", "Arduino (www.arduino.cc)", "Uno");
        Tty("ttyACM0", "devices/pci0000:00/usb1/1-2/1-2:1.0", "bus/usb/drivers/cdc_acm");

        // The kernel's consoles: the active list in sysfs, and /proc/consoles.
        Write("sys/class/tty/console/active", "tty0 ttyS0\n");
        // ttyS0 is only in the sysfs list and ttyS2 only in this one, yet both are expected as
        // consoles, so neither source is enough alone.
        Write("proc/consoles",
              "tty0                 -WU (EC p  )    4:1\nttyS2                -W- (E  p a)    4:66\n");
    }
    void TearDown() override { fs::remove_all(root); }

    // The path must be relative: joined to root, an absolute one would replace it and the write
    // would land outside the tree.
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    void Link(const std::string& path, const std::string& target) {
        fs::create_directories((root / path).parent_path());
        fs::create_directory_symlink(target, root / path);
    }
    // sys/class/tty/NAME/device points at `device`, whose driver link points at `driver`.
    void Tty(const std::string& name, const std::string& device, const std::string& driver) {
        fs::create_directories(root / "sys" / device);
        fs::create_directories(root / "sys" / driver);
        fs::create_directories(root / "sys/class/tty" / name);
        // Both targets are built from root, which has to be absolute for them to resolve. Each tty
        // needs a device directory of its own, since a second driver link in the same one would
        // throw.
        fs::create_directory_symlink(root / "sys" / device, root / "sys/class/tty" / name / "device");
        fs::create_directory_symlink(root / "sys" / driver, root / "sys" / device / "driver");
    }
    void UsbDevice(const std::string& device, const std::string& vendor, const std::string& product,
                   const std::string& serial, const std::string& manufacturer, const std::string& name) {
        // The values end in a newline, as in sysfs, but the tests expect them without it.
        Write("sys/" + device + "/idVendor", vendor + "\n");
        Write("sys/" + device + "/idProduct", product + "\n");
        if (!serial.empty()) {
            Write("sys/" + device + "/serial", serial + "\n");
        }
        Write("sys/" + device + "/manufacturer", manufacturer + "\n");
        Write("sys/" + device + "/product", name + "\n");
    }

    const fs::path root = testing::TemporaryPath("fake-system");
};

TEST_F(FakeSystem, ListsEveryPortWithItsDriverConsoleAndUsbIdentity) {
    const std::vector<PortEntry> ports = ListPorts(root.string());
    // This has to stop the test, because the loop below indexes expected by ports.size() and a
    // sixth entry would read past its end. The sixth node in dev, tty0, has no device link and
    // must stay out.
    ASSERT_EQ(ports.size(), 5u);

    struct Expected {
        const char* port;
        const char* device;
        const char* driver;
        bool present;
        bool console;
        bool usb;
    };
    // COM numbers are one above the ttyS numbers. The USB ports follow their tty names, ttyACM0
    // before ttyUSB0; sorted by the device shown, the by-id path would come first.
    const Expected expected[] = {
        {"COM1", "/dev/ttyS0", "serial", true, true, false},
        {"COM2", "/dev/ttyS1", "serial8250", false, false, false},
        {"COM3", "/dev/ttyS2", "serial", true, true, false},
        {"", "/dev/ttyACM0", "cdc_acm", true, false, true},
        {"", kFtdiById, "ftdi_sio", true, false, true},
    };
    for (size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].device);
        EXPECT_EQ(ports[i].port, expected[i].port);
        EXPECT_EQ(ports[i].device, expected[i].device);
        EXPECT_EQ(ports[i].driver, expected[i].driver);
        EXPECT_EQ(ports[i].present, expected[i].present);
        EXPECT_EQ(ports[i].console, expected[i].console);
        EXPECT_EQ(ports[i].usb.has_value(), expected[i].usb);
    }

    const UsbIdentity& ftdi = *ports[4].usb;
    EXPECT_EQ(ftdi.vendorId, "0403");
    EXPECT_EQ(ftdi.productId, "6001");
    EXPECT_EQ(ftdi.serialNumber, "A12345");
    EXPECT_EQ(ftdi.manufacturer, "FTDI");
    EXPECT_EQ(ftdi.product, "FT232R USB UART");
    EXPECT_EQ(ftdi.location, "1-1:1.0");
    // The device field holds the by-id path, so the description is where the tty's own name is
    // still found.
    EXPECT_EQ(ports[4].description, "FTDI FT232R USB UART, /dev/ttyUSB0");
    const UsbIdentity& acm = *ports[3].usb;
    EXPECT_EQ(acm.serialNumber, "");
    EXPECT_EQ(acm.location, "1-2:1.0");
}

TEST_F(FakeSystem, ReportGivesWhatAUdevRuleMatchesInTextAndJson) {
    const PortReport report = DescribePorts(ListPorts(root.string()));

    EXPECT_NE(report.text.find("hwid: USB VID:PID=0403:6001 SER=A12345 LOCATION=1-1:1.0\n"),
              std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find(
                  "udev: ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A12345\""),
              std::string::npos)
        << report.text;
    // Without a serial number the SER= part is left out altogether, not printed empty.
    EXPECT_NE(report.text.find("hwid: USB VID:PID=2341:0043 LOCATION=1-2:1.0\n"), std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find("COM1   /dev/ttyS0                   serial, the system console"),
              std::string::npos)
        << report.text;

    const auto json = nlohmann::json::parse(report.record.Text());
    ASSERT_EQ(json["ports"].size(), 5u);
    const auto& ftdi = json["ports"][4];
    EXPECT_EQ(ftdi["device"], kFtdiById);
    EXPECT_EQ(ftdi["usb"]["vid"], "0403");
    EXPECT_EQ(ftdi["usb"]["pid"], "6001");
    EXPECT_EQ(ftdi["usb"]["serial_number"], "A12345");
    EXPECT_EQ(ftdi["usb"]["manufacturer"], "FTDI");
    EXPECT_EQ(ftdi["usb"]["product"], "FT232R USB UART");
    EXPECT_EQ(json["ports"][0]["console"], true);
    // A legacy port has no usb key at all, rather than a null one.
    EXPECT_FALSE(json["ports"][0].contains("usb"));
}

TEST_F(FakeSystem, ConsoleIsFoundByComNameAndByPath) {
    struct Case {
        const char* port;
        const char* console;  // the tty the note names, or empty: not the console
    };
    // COM2 is a port but no console, COM11 has no node, and COM99999999999 is too large for 32
    // bits; all three must give an empty note.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"}, {"/dev/ttyS0", "/dev/ttyS0"},
        {"COM3", "/dev/ttyS2"}, {"COM2", ""},
        {kFtdiById, ""},        {"COM11", ""},
        {"/dev/no-such", ""},   {"COM99999999999", ""},
        {"com1", "/dev/ttyS0"}, {"Com3", "/dev/ttyS2"},  // COMn in any letter case, as the library opens it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const std::string note = SystemConsoleNote(c.port, root.string());
        if (*c.console == '\0') {
            EXPECT_EQ(note, "");
        } else {
            // Searching backwards from position 0 can match only at the start, so the wording
            // after this opening is left free.
            EXPECT_EQ(note.rfind(std::string(c.console) + " is the system console", 0), 0u) << note;
        }
    }
}

TEST(NoSystem, AnEmptyTreeHasNoPortsAndNoConsole) {
    // TemporaryPath only composes a name and nothing creates the directory, so missing directories
    // must read as no ports, not as an error.
    const std::string root = testing::TemporaryPath("empty-system");
    EXPECT_TRUE(ListPorts(root).empty());
    EXPECT_EQ(SystemConsoleNote("COM1", root), "");
    EXPECT_EQ(DescribePorts({}).text, "no serial ports found\n");
}

}  // namespace
}  // namespace nyq::tool
