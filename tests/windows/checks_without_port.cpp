// SPDX-License-Identifier: MIT
#include "export_checks.h"
#include "stack_probe.h"

namespace nyq::wintest {
namespace {

#if defined(__i386__)
int __cdecl TakesOneCdecl(int value) {
    return value;
}
int __stdcall TakesOneStdcall(int value) {
    return value;
}
#endif

// Every export, called by name with its arguments all zero (null handles, null pointers), must
// remove its own arguments: then it returns at once and touches nothing.
void CheckCallingConvention(platform::win32::HINSTANCE module, CheckHarness& harness) {
#if defined(__i386__)
    static const struct {
        const char* name;
        int argumentCount;
    } kExports[] = {
        {"NYQOpen", 4},
        {"NYQClose", 1},
        {"NYQRead", 4},
        {"NYQWrite", 3},
        {"NYQGetStatus", 1},
        {"NYQSetTimeout", 3},
        {"NYQConfigCOM", 7},
        {"NYQResetCts", 2},
        {"NYQGetLastError", 1},
        {"NYQSetLastError", 2},
        {"NYQGetVersion", 2},
        {"NYQRegisterISR", 3},
        {"NYQUnRegisterISR", 1},
        {"NYQCalculateLRC", 2},
        {"NYQCheckDataValidity", 2},
        {"NYQControl", 4},
        {"NYQGetconfigureWordRS232", 2},
        {"NYQSetconfigureWordRS232", 2},
        {"NYQClosePS2", 1},
        {"NYQControlPS2", 4},
    };
    const uint32_t zeros[8] = {};
    harness.Check(
        ArgumentBytesRemovedByCallee(reinterpret_cast<const void*>(&TakesOneCdecl), zeros, 1) == 0 &&
            ArgumentBytesRemovedByCallee(reinterpret_cast<const void*>(&TakesOneStdcall), zeros, 1) == 4,
        "the stack probe tells __cdecl (0 bytes removed) from __stdcall (4 bytes)");
    for (const auto& entry : kExports) {
        const FarProc function = GetProcAddress(module, entry.name);
        const int expected = 4 * entry.argumentCount;
        const int removed = function == nullptr
                                ? -1
                                : ArgumentBytesRemovedByCallee(reinterpret_cast<const void*>(function), zeros,
                                                               entry.argumentCount);
        harness.Check(removed == expected, "%s removes its own %d bytes of arguments (__stdcall): %d",
                      entry.name, expected, removed);
    }
#else
    (void)module;
    (void)harness;
#endif
}

void CheckVersion(const LibraryExports& nyq, CheckHarness& harness) {
    int major = -1;
    int minor = -1;
    harness.Check(nyq.getVersion(&major, &minor) == 1 && major == 0 && minor == 8, "NYQGetVersion gives 0.8");
    major = 42;
    harness.Check(nyq.getVersion(&major, nullptr) == 0 && major == 42,
                  "NYQGetVersion with a null minor pointer returns 0 and writes nothing");
}

void CheckLrc(const LibraryExports& nyq, CheckHarness& harness) {
    const unsigned char frame[] = {0x02, 0x05, 0x00, 0x00, 0x07};
    harness.Check(nyq.calculateLrc(frame, 4) == 0x07, "NYQCalculateLRC of 02 05 00 00 is 07");
    harness.Check(nyq.checkDataValidity(frame, 5) == 1, "NYQCheckDataValidity accepts a frame with its LRC");
    const unsigned char damaged[] = {0x02, 0x05, 0x00, 0x01, 0x07};
    harness.Check(nyq.checkDataValidity(damaged, 5) == 0, "NYQCheckDataValidity refuses a damaged frame");
    harness.Check(nyq.calculateLrc(nullptr, 4) == 0 && nyq.checkDataValidity(frame, 0) == 0,
                  "null data and a length of 0 give 0");
}

void CheckNullHandles(const LibraryExports& nyq, CheckHarness& harness) {
    unsigned char buffer[4] = {};
    int bytesRead = 77;
    harness.Check(nyq.close(nullptr) == 0, "NYQClose(null) returns 0");
    harness.Check(nyq.read(nullptr, buffer, 4, &bytesRead) == 0 && bytesRead == 77,
                  "NYQRead(null) returns 0 and leaves bytes-read as it was");
    harness.Check(nyq.write(nullptr, buffer, 4) == 0, "NYQWrite(null) returns 0");
    harness.Check(nyq.getStatus(nullptr) == 0, "NYQGetStatus(null) returns 0");
    harness.Check(nyq.setTimeout(nullptr, 100, 100) == 0, "NYQSetTimeout(null) returns 0");
    harness.Check(nyq.configCom(nullptr, 0, 9600, 8, 0, 0, 0) == 0, "NYQConfigCOM(null) returns 0");
    harness.Check(nyq.getLastError(nullptr) == NYQ_ERR_NOT_READY, "NYQGetLastError(null) returns 5");
    harness.Check(nyq.setLastError(nullptr, 3) == 0, "NYQSetLastError(null) returns 0");
    harness.Check(nyq.registerIsr(nullptr, nullptr, 0) == 0, "NYQRegisterISR(null) returns 0");
    unsigned char word[128] = {};
    harness.Check(nyq.control(nullptr, 5, buffer, buffer) == 0, "NYQControl(null) returns 0");
    harness.Check(nyq.getConfigureWord(nullptr, word) == 0 && nyq.setConfigureWord(nullptr, word) == 0,
                  "NYQGetconfigureWordRS232(null) and NYQSetconfigureWordRS232(null) return 0");
    // No result to test: these must merely return.
    nyq.resetCts(nullptr, 1);
    nyq.unregisterIsr(nullptr);
    harness.Check(true, "NYQResetCts(null) and NYQUnRegisterISR(null) return");
}

// Each refusal leaves its cause as the thread's last error, whatever was there before the call.
void CheckRefusedOpens(const LibraryExports& nyq, const TestOptions& options, CheckHarness& harness) {
    using platform::win32::DWORD;
    struct RefusedOpen {
        const char* portName;
        int baudRate;
        int parity;
        const char* why;
        DWORD cause;
    };
    constexpr DWORD kInvalidName = platform::win32::kErrorInvalidName;
    constexpr DWORD kInvalidParameter = platform::win32::kErrorInvalidParameter;
    const RefusedOpen cases[] = {
        {nullptr, 9600, 0, "a null name", kInvalidName},
        {"", 9600, 0, "an empty name", kInvalidName},
        {"COM0", 9600, 0, "COM0", kInvalidName},
        {"COM11", 9600, 0, "COM11", kInvalidName},
        {"COM3 ", 9600, 0, "a name with a trailing blank", kInvalidName},
        {"\\\\.\\COM0", 9600, 0, "a device name of COM0", kInvalidName},
        {"\\\\.\\COM03", 9600, 0, "a device name with a leading zero", kInvalidName},
        {"\\\\.\\COM3 ", 9600, 0, "a device name with a trailing blank", kInvalidName},
        {"\\\\.\\LPT1", 9600, 0, "the device name of another device", kInvalidName},
        {"rfc2217://server", 9600, 0, "a network name without a port", kInvalidName},
        {"rfc2217://127.0.0.1:0", 9600, 0, "a network name with port 0", kInvalidName},
        {"/dev/ttyS2", 9600, 0, "a POSIX device path", kInvalidName},
        {"LPT1", 9600, 0, "another device", kInvalidName},
        {"COM3", 99, 0, "a baud rate below 100", kInvalidParameter},
        {"COM3", 9600, 5, "a parity code above 4", kInvalidParameter},
        {options.missingPortName, 9600, 0, "a port with no device behind it",
         platform::win32::kErrorFileNotFound},
    };
    for (const RefusedOpen& refused : cases) {
        platform::win32::SetLastError(0xBADC0DEu);
        NYQHandle reader = nyq.open(refused.portName, refused.baudRate, refused.parity, 300);
        const DWORD cause = platform::win32::GetLastError();
        harness.Check(reader == nullptr, "NYQOpen refuses %s (%s)", refused.why,
                      refused.portName != nullptr ? refused.portName : "null");
        harness.Check(cause == refused.cause, "NYQOpen leaves %lu as the last error for %s: %lu",
                      static_cast<unsigned long>(refused.cause), refused.why,
                      static_cast<unsigned long>(cause));
        if (reader != nullptr) {
            nyq.close(reader);
        }
    }
    if (options.notSerialPortName != nullptr) {
        platform::win32::SetLastError(0xBADC0DEu);
        NYQHandle reader = nyq.open(options.notSerialPortName, 9600, 0, 300);
        const DWORD cause = platform::win32::GetLastError();
        harness.Check(reader == nullptr && cause != 0 && cause != 0xBADC0DEu,
                      "NYQOpen refuses %s, which is no serial line, with the system's cause: %lu",
                      options.notSerialPortName, static_cast<unsigned long>(cause));
        if (reader != nullptr) {
            nyq.close(reader);
        }
    }
}

}  // namespace

void CheckWithoutPort(platform::win32::HINSTANCE module, const LibraryExports& nyq,
                      const TestOptions& options, CheckHarness& harness) {
    CheckCallingConvention(module, harness);
    CheckVersion(nyq, harness);
    CheckLrc(nyq, harness);
    CheckNullHandles(nyq, harness);
    CheckRefusedOpens(nyq, options, harness);
}

}  // namespace nyq::wintest
