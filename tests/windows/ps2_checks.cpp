// SPDX-License-Identifier: MIT
// The PS/2 line of NYQLib.dll under Wine, loaded like a host loads it: NYQOpenPS2 loads TVicHW32.dll
// at run time from where the system keeps libraries (the program's folder, System32), never from the
// current directory.
//
//   nyq_wine_ps2_checks DLL --expect channel IMAGE   the stand-in TVicHW32.dll lies beside the program:
//                                                    the four commands run, IMAGE is written and sent
//   nyq_wine_ps2_checks DLL --expect none [--planted-in-current-directory]
//                                                    no TVicHW32.dll where the library looks:
//                                                    NYQOpenPS2 gives null, nothing stays loaded, and
//                                                    the RS232 exports work all the same; with the
//                                                    option, a TVicHW32.dll lies in the current
//                                                    directory, which a plain LoadLibraryA would load
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "NYQLib.h"
#include "check_harness.h"
#include "dll_loader.h"
#include "firmware_images.h"

namespace nyq::wintest {

extern "C" platform::win32::HINSTANCE __stdcall GetModuleHandleA(const char* moduleName);

namespace {

constexpr char kHardwareLibrary[] = "TVicHW32.dll";

struct Ps2Exports {
    decltype(&::NYQOpenPS2) open = nullptr;
    decltype(&::NYQClosePS2) close = nullptr;
    decltype(&::NYQControlPS2) control = nullptr;
    decltype(&::NYQGetVersion) getVersion = nullptr;
    decltype(&::NYQCalculateLRC) calculateLrc = nullptr;
    decltype(&::NYQOpen) openReader = nullptr;
};

// The stand-in's own calls.
struct StandIn {
    void(__stdcall* setSilent)(int silent) = nullptr;
    int(__stdcall* configWord)(uint8_t* word) = nullptr;
    int(__stdcall* imageTaken)(uint8_t* image, int capacity) = nullptr;
    int(__stdcall* callerFaults)() = nullptr;
};

template <typename Function>
bool Find(platform::win32::HINSTANCE module, const char* name, Function* target) {
    const FarProc address = GetProcAddress(module, name);
    std::memcpy(target, &address, sizeof address);
    return address != nullptr;
}

bool FindExports(platform::win32::HINSTANCE module, Ps2Exports* nyq) {
    return Find(module, "NYQOpenPS2", &nyq->open) && Find(module, "NYQClosePS2", &nyq->close) &&
           Find(module, "NYQControlPS2", &nyq->control) && Find(module, "NYQGetVersion", &nyq->getVersion) &&
           Find(module, "NYQCalculateLRC", &nyq->calculateLrc) && Find(module, "NYQOpen", &nyq->openReader);
}

void CheckRs232StillWorks(const Ps2Exports& nyq, CheckHarness& harness) {
    int major = -1;
    int minor = -1;
    harness.Check(nyq.getVersion(&major, &minor) == 1 && major == 0 && minor == 8,
                  "NYQGetVersion gives 0.8 without TVicHW32");
    const unsigned char frame[] = {0x02, 0x05, 0x00, 0x00};
    harness.Check(nyq.calculateLrc(frame, 4) == 0x07, "NYQCalculateLRC works without TVicHW32");
    harness.Check(nyq.openReader("COM11", 9600, NYQ_PARITY_NONE, 1000) == nullptr,
                  "NYQOpen refuses a port name out of range without TVicHW32");
}

void CheckNoChannel(const Ps2Exports& nyq, bool plantedInCurrentDirectory, CheckHarness& harness) {
    harness.Check(GetModuleHandleA(kHardwareLibrary) == nullptr,
                  "loading NYQLib.dll does not load TVicHW32.dll");
    harness.Check(nyq.open() == nullptr,
                  "NYQOpenPS2 gives null when TVicHW32.dll is not where the library looks");
    harness.Check(GetModuleHandleA(kHardwareLibrary) == nullptr, "a failed NYQOpenPS2 leaves nothing loaded");
    uint8_t info[4] = {};
    harness.Check(nyq.control(nullptr, NYQ_PS2_READ_INFO, nullptr, info) == 0,
                  "NYQControlPS2 refuses a null handle");
    harness.Check(nyq.close(nullptr) == 0, "NYQClosePS2 refuses a null handle");
    CheckRs232StillWorks(nyq, harness);
    if (plantedInCurrentDirectory) {
        // The planted DLL is there to be found: the library's search is what left it alone.
        const platform::win32::HINSTANCE planted = LoadLibraryA(kHardwareLibrary);
        harness.Check(planted != nullptr,
                      "a plain LoadLibraryA does find the TVicHW32.dll of the current directory");
        if (planted != nullptr) {
            FreeLibrary(planted);
        }
    }
}

void NYQ_CALLBACK RecordReport(int percent, NYQParam param) {
    reinterpret_cast<std::vector<int>*>(param)->push_back(percent);  // NOLINT(performance-no-int-to-ptr)
}

void CheckCommands(const Ps2Exports& nyq, NYQPS2Handle channel, const StandIn& standIn, const char* imagePath,
                   CheckHarness& harness) {
    std::array<uint8_t, 4> info{};
    harness.Check(nyq.control(channel, NYQ_PS2_READ_INFO, nullptr, info.data()) == 1 &&
                      info == std::array<uint8_t, 4>{0x01, 0x23, 0xAB, 0xCD},
                  "command 0 reads the information value 01 23 AB CD");

    std::array<uint8_t, 128> word{};
    std::array<uint8_t, 128> readerWord{};
    harness.Check(nyq.control(channel, NYQ_PS2_READ_CONFIG, nullptr, word.data()) == 1 &&
                      standIn.configWord(readerWord.data()) == 1 && word == readerWord,
                  "command 1 reads the reader's configuration word byte for byte");

    for (size_t i = 0; i < word.size(); ++i) {
        word[i] = static_cast<uint8_t>(i * 5 + 3);
    }
    harness.Check(nyq.control(channel, NYQ_PS2_WRITE_CONFIG, word.data(), nullptr) == 1 &&
                      standIn.configWord(readerWord.data()) == 1 && word == readerWord,
                  "command 2 writes the configuration word, which the reader keeps byte for byte");

    sim::BinaryFirmwareOptions options;
    options.records = 6;
    options.recordLength = 20;
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware(options);
    std::vector<int> reports;
    FirmwareRequest request{imagePath, NYQ_FIRMWARE_BIN, &RecordReport, reinterpret_cast<NYQParam>(&reports)};
    const bool written = sim::WriteFirmwareFile(imagePath, image);
    const int downloaded =
        nyq.control(channel, NYQ_PS2_DOWNLOAD_FIRMWARE, reinterpret_cast<unsigned char*>(&request), nullptr);
    std::vector<uint8_t> taken(image.size() + 1);
    const int takenSize = standIn.imageTaken(taken.data(), static_cast<int>(taken.size()));
    taken.resize(static_cast<size_t>(takenSize > 0 ? takenSize : 0));
    harness.Check(written && downloaded == 1 && taken == image,
                  "command 3 sends the binary image, which the reader receives byte for byte");
    harness.Check(
        reports == std::vector<int>{0, 2, 4, 6, 10, 24, 39, 54, 68, 83, 98, 99, 100},
        "command 3 reports 0, 2, 4, 6, 10, one report per record to 98, then 99 and 100 (%d reports)",
        static_cast<int>(reports.size()));

    standIn.setSilent(1);
    harness.Check(nyq.control(channel, NYQ_PS2_READ_INFO, nullptr, info.data()) == 0,
                  "command 0 fails when the reader does not answer");
    standIn.setSilent(0);
    harness.Check(standIn.callerFaults() == 0,
                  "every call used the open handle, no byte went to a busy controller");
}

void CheckChannel(const Ps2Exports& nyq, const char* imagePath, CheckHarness& harness) {
    harness.Check(GetModuleHandleA(kHardwareLibrary) == nullptr,
                  "loading NYQLib.dll does not load TVicHW32.dll");
    NYQPS2Handle channel = nyq.open();
    if (!harness.Check(channel != nullptr,
                       "NYQOpenPS2 opens a channel on the TVicHW32.dll beside the program")) {
        return;
    }
    const platform::win32::HINSTANCE standInModule = GetModuleHandleA(kHardwareLibrary);
    StandIn standIn;
    const bool found = standInModule != nullptr &&
                       Find(standInModule, "StandInSetSilent", &standIn.setSilent) &&
                       Find(standInModule, "StandInConfigWord", &standIn.configWord) &&
                       Find(standInModule, "StandInImageTaken", &standIn.imageTaken) &&
                       Find(standInModule, "StandInCallerFaults", &standIn.callerFaults);
    if (harness.Check(found, "the loaded TVicHW32.dll is the project's stand-in")) {
        harness.Check(nyq.open() == nullptr, "a second NYQOpenPS2 while the channel is open gives null");
        CheckCommands(nyq, channel, standIn, imagePath, harness);
    }
    harness.Check(nyq.close(channel) == 1, "NYQClosePS2 closes the channel");
    harness.Check(GetModuleHandleA(kHardwareLibrary) == nullptr, "closing the channel unloads TVicHW32.dll");
}

}  // namespace

}  // namespace nyq::wintest

int main(int argc, char** argv) {
    using namespace nyq::wintest;
    const bool channel =
        argc == 5 && std::strcmp(argv[2], "--expect") == 0 && std::strcmp(argv[3], "channel") == 0;
    const bool planted = argc == 5 && std::strcmp(argv[4], "--planted-in-current-directory") == 0;
    const bool none =
        (argc == 4 || planted) && std::strcmp(argv[2], "--expect") == 0 && std::strcmp(argv[3], "none") == 0;
    if (!channel && !none) {
        std::fprintf(
            stderr, "usage: %s DLL --expect channel IMAGE | --expect none [--planted-in-current-directory]\n",
            argv[0]);
        return 2;
    }
    CheckHarness harness;
    const nyq::platform::win32::HINSTANCE module = LoadLibraryA(argv[1]);
    if (!harness.Check(module != nullptr, "LoadLibraryA(\"%s\") loads the DLL", argv[1])) {
        return harness.Finish();
    }
    Ps2Exports nyq;
    if (harness.Check(FindExports(module, &nyq), "the PS/2 exports are found by their plain names")) {
        if (channel) {
            CheckChannel(nyq, argv[4], harness);
        } else {
            CheckNoChannel(nyq, planted, harness);
        }
    }
    harness.Check(FreeLibrary(module) != 0, "FreeLibrary unloads the DLL");
    return harness.Finish();
}
