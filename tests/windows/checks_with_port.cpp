// SPDX-License-Identifier: MIT
#include <string>

#include "export_checks.h"
#include "peer_exchange.h"
#include "stopwatch.h"

namespace nyq::wintest {
namespace {

// CTS as the port reports it first; then the override of NYQResetCts with level 0, which leaves the
// reader ready for the transfers that follow whatever CTS says.
void CheckReadiness(const LibraryExports& nyq, NYQHandle reader, bool ctsOn, CheckHarness& harness) {
    const int readyByCts = ctsOn ? 1 : 0;
    const char* cts = ctsOn ? "on" : "off";
    harness.Check(nyq.getStatus(reader) == readyByCts, "with CTS %s NYQGetStatus returns %d", cts,
                  readyByCts);
    if (!ctsOn) {
        const unsigned char hello[] = {'h', 'e', 'l', 'l', 'o'};
        harness.Check(nyq.write(reader, hello, 5) == 0 && nyq.getLastError(reader) == NYQ_OK,
                      "NYQWrite refuses while not ready and records no error");
    }

    const Stopwatch reset;
    nyq.resetCts(reader, 1);
    const uint64_t resetMs = reset.ElapsedMs();
    harness.Check(resetMs >= kResetMinimumMs,
                  "NYQResetCts(reader, 1) pulled RTS low and waited after raising it (%llu ms)",
                  static_cast<unsigned long long>(resetMs));
    harness.Check(nyq.getStatus(reader) == readyByCts,
                  "after NYQResetCts(reader, 1) readiness follows CTS %s", cts);
    nyq.resetCts(reader, 0);
    harness.Check(nyq.getStatus(reader) == 1, "after NYQResetCts(reader, 0) the reader is ready with CTS %s",
                  cts);
}

void CheckTransfers(const LibraryExports& nyq, NYQHandle reader, CheckHarness& harness) {
    harness.Check(ExchangeText(nyq, reader, "hello"), "5 bytes go out and their answer comes back");
    unsigned char everyByte[256];
    for (int i = 0; i < 256; ++i) {
        everyByte[i] = static_cast<unsigned char>(i);
    }
    harness.Check(ExchangeWithPeer(nyq, reader, everyByte, 256),
                  "all 256 byte values cross unchanged in both directions");

    unsigned char buffer[4] = {};
    int bytesRead = 77;
    const Stopwatch silence;
    const int count = nyq.read(reader, buffer, 4, &bytesRead);
    const uint64_t elapsed = silence.ElapsedMs();
    harness.Check(count == 0 && bytesRead == 0 && nyq.getLastError(reader) == NYQ_ERR_READ,
                  "a read from a silent line gives 0 and records error 8");
    // The first step waits for 2 bytes: 2 x 500 ms per byte plus the 300 ms read constant given at open.
    harness.Check(elapsed >= 1000, "the silent read waited for its timeouts (%llu ms)",
                  static_cast<unsigned long long>(elapsed));
    harness.Check(nyq.setLastError(reader, NYQ_OK) == 1 && nyq.getLastError(reader) == NYQ_OK,
                  "NYQSetLastError clears the code");
}

void CheckSettingsChanges(const LibraryExports& nyq, NYQHandle reader, CheckHarness& harness) {
    harness.Check(nyq.setTimeout(reader, 0, 0) == 1, "NYQSetTimeout(0, 0) selects the defaults");
    harness.Check(nyq.setTimeout(reader, 200, 400) == 1, "NYQSetTimeout(200, 400) is accepted");
    harness.Check(nyq.setTimeout(reader, -1, 400) == 0, "NYQSetTimeout refuses a negative timeout");

    struct LineChange {
        int baudRate;
        int dataBits;
        int parity;
        int stopBits;
        int flowControl;
        int expected;
    };
    static const LineChange kChanges[] = {
        {19200, 8, NYQ_PARITY_NONE, NYQ_STOPBITS_1, NYQ_FLOW_NONE, 1},
        {115200, 7, NYQ_PARITY_EVEN, NYQ_STOPBITS_2, NYQ_FLOW_NONE, 1},
        {4800, 8, NYQ_PARITY_ODD, NYQ_STOPBITS_1, NYQ_FLOW_NONE, 1},
        {9600, 5, NYQ_PARITY_MARK, NYQ_STOPBITS_1_5, NYQ_FLOW_XONXOFF, 1},
        // In range, but a format that Windows refuses: so does the library, also where the driver would
        // not (Wine's).
        {9600, 8, NYQ_PARITY_MARK, NYQ_STOPBITS_1_5, NYQ_FLOW_XONXOFF, 0},
        {9600, 5, NYQ_PARITY_NONE, NYQ_STOPBITS_2, NYQ_FLOW_NONE, 0},
        {57600, 8, NYQ_PARITY_SPACE, NYQ_STOPBITS_1, NYQ_FLOW_HARDWARE, 1},
        {99, 8, NYQ_PARITY_NONE, NYQ_STOPBITS_1, NYQ_FLOW_NONE, 0},
        {9600, 9, NYQ_PARITY_NONE, NYQ_STOPBITS_1, NYQ_FLOW_NONE, 0},
        {9600, 8, NYQ_PARITY_NONE, 3, NYQ_FLOW_NONE, 0},
    };
    for (const LineChange& change : kChanges) {
        harness.Check(nyq.configCom(reader, 0, change.baudRate, change.dataBits, change.parity,
                                    change.stopBits, change.flowControl) == change.expected,
                      "NYQConfigCOM %d baud, %d data bits, parity %d, stop code %d, flow %d returns %d",
                      change.baudRate, change.dataBits, change.parity, change.stopBits, change.flowControl,
                      change.expected);
    }
    harness.Check(nyq.configCom(reader, 1, 0, 0, 0, 0, 0) == 1,
                  "NYQConfigCOM restores the settings of the open");
    harness.Check(ExchangeText(nyq, reader, "after"), "bytes still cross after the changes");
}

}  // namespace

void CheckWithPort(const LibraryExports& nyq, const TestOptions& options, CheckHarness& harness) {
    const char* portName = options.portName;
    const Stopwatch opening;
    NYQHandle reader = nyq.open(portName, 9600, NYQ_PARITY_NONE, 300);
    const uint64_t openMs = opening.ElapsedMs();
    if (!harness.Check(reader != nullptr, "NYQOpen(\"%s\", 9600, 0, 300) opens the port", portName)) {
        return;
    }
    harness.Check(openMs >= kSettleMinimumMs, "NYQOpen waited for the line to settle (%llu ms)",
                  static_cast<unsigned long long>(openMs));
    harness.Check(nyq.getLastError(reader) == NYQ_OK, "a new session's error code is 0");

    CheckReadiness(nyq, reader, options.ctsOn, harness);
    CheckTransfers(nyq, reader, harness);
    CheckSettingsChanges(nyq, reader, harness);
    CheckCardEvents(nyq, reader, options.ctsOn, harness);

    const Stopwatch closing;
    harness.Check(nyq.close(reader) == 1, "NYQClose returns 1, also with a callback registered");
    const uint64_t closeMs = closing.ElapsedMs();
    harness.Check(closeMs >= kSettleMinimumMs, "NYQClose waited before closing the port (%llu ms)",
                  static_cast<unsigned long long>(closeMs));

    // The device namespace form names the same port: the form of COM ports numbered above 10.
    const std::string deviceName = std::string("\\\\.\\") + portName;
    reader = nyq.open(deviceName.c_str(), 9600, NYQ_PARITY_NONE, 300);
    if (harness.Check(reader != nullptr, "NYQOpen(\"%s\") opens the same port", deviceName.c_str())) {
        CheckReadiness(nyq, reader, options.ctsOn, harness);
        harness.Check(nyq.close(reader) == 1, "NYQClose of it returns 1");
    }
}

}  // namespace nyq::wintest
