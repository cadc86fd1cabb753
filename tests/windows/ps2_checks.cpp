// SPDX-License-Identifier: MIT
// The PS/2 line of NYQLib.dll under Wine, loaded like a host loads it: NYQOpenPS2 loads TVicHW32.dll
// at run time from where the system keeps libraries (the program's folder, System32), never from the
// current directory.
//
//   nyq_wine_ps2_checks DLL --expect channel IMAGE [--by-path [--system-probe NAME]]
//       the stand-in TVicHW32.dll lies beside the program: the four commands run, IMAGE is written and
//       sent; a close while a command polls a stuck controller waits for that command, which ends with
//       0, and the line opens again
//   nyq_wine_ps2_checks DLL --expect none [--planted-in-current-directory] [--by-path]
//       no TVicHW32.dll where the library looks: NYQOpenPS2 gives null, nothing stays loaded, and the
//       RS232 exports work all the same; with the option, a TVicHW32.dll lies in the current
//       directory, which a plain LoadLibraryA would load
//
// With --by-path the library loads TVicHW32.dll as on a Windows whose LoadLibraryExA lacks the search
// flags: by absolute path from the program's folder, then the system folder. That goes through the
// library's internal seam, so the PS/2 functions are then those of the library linked into this
// program rather than the DLL's. --system-probe NAME: a DLL of that name lies in the system folder
// only, and the same loading finds it there.
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "NYQLib.h"
#include "check_harness.h"
#include "dll_loader.h"
#include "firmware_images.h"
#include "platform/platform.h"
#include "platform/win32/win32_library_loading.h"
#include "stopwatch.h"

namespace nyq::wintest {

namespace {

using platform::win32::GetModuleHandleA;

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
    void(__stdcall* setInputStuck)(int stuck) = nullptr;
    int(__stdcall* statusReads)() = nullptr;
    int(__stdcall* callsAfterClose)() = nullptr;
};

bool FindStandIn(platform::win32::HINSTANCE module, StandIn* standIn);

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

bool FindStandIn(platform::win32::HINSTANCE module, StandIn* standIn) {
    return Find(module, "StandInSetSilent", &standIn->setSilent) &&
           Find(module, "StandInConfigWord", &standIn->configWord) &&
           Find(module, "StandInImageTaken", &standIn->imageTaken) &&
           Find(module, "StandInCallerFaults", &standIn->callerFaults) &&
           Find(module, "StandInSetInputStuck", &standIn->setInputStuck) &&
           Find(module, "StandInStatusReads", &standIn->statusReads) &&
           Find(module, "StandInCallsAfterClose", &standIn->callsAfterClose);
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

// Whether `path` lies in the folder `folder` (letter case ignored, as Windows compares paths).
bool LiesIn(const char* path, const char* folder) {
    const size_t length = std::strlen(folder);
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '\0' || std::tolower(static_cast<unsigned char>(path[i])) !=
                                   std::tolower(static_cast<unsigned char>(folder[i]))) {
            return false;
        }
    }
    return path[length] == '\\' && std::strchr(path + length + 1, '\\') == nullptr;
}

// A command on another thread polls the status port of a controller that stays busy; the close waits
// for it. The program takes a reference of its own to the stand-in, so that the stand-in's count of
// calls after the close can still be read once the library has let it go.
struct RunningCommand {
    const Ps2Exports* nyq;
    NYQPS2Handle channel;
    std::atomic<int> result{-1};

    static void Run(void* self) {
        auto* running = static_cast<RunningCommand*>(self);
        uint8_t info[4] = {};
        running->result = running->nyq->control(running->channel, NYQ_PS2_READ_INFO, nullptr, info);
    }
};

// Far below the command's own limit of about 1 s on a stuck controller: the close did not wait for that.
constexpr uint64_t kCloseDuringCommandLimitMs = 500;

void CheckCloseDuringCommand(const Ps2Exports& nyq, CheckHarness& harness) {
    NYQPS2Handle channel = nyq.open();
    if (!harness.Check(channel != nullptr, "NYQOpenPS2 opens the channel again")) {
        return;
    }
    char standInPath[platform::win32::kMaxPath] = {};
    const platform::win32::DWORD length = platform::win32::GetModuleFileNameA(
        GetModuleHandleA(kHardwareLibrary), standInPath, platform::win32::kMaxPath);
    const platform::win32::HINSTANCE ownReference =
        length > 0 && length < platform::win32::kMaxPath ? LoadLibraryA(standInPath) : nullptr;
    StandIn standIn;
    if (!harness.Check(ownReference != nullptr && FindStandIn(ownReference, &standIn),
                       "the program holds a reference of its own to the stand-in")) {
        nyq.close(channel);
        return;
    }
    standIn.setInputStuck(1);
    RunningCommand running;
    running.nyq = &nyq;
    running.channel = channel;
    std::unique_ptr<platform::Thread> thread =
        platform::OsPlatform().StartThread(&RunningCommand::Run, &running);
    bool polling = false;
    for (int wait = 0; thread && wait < 5000 && !polling; ++wait) {
        polling = standIn.statusReads() > 100;
        platform::win32::Sleep(1);
    }
    harness.Check(polling && running.result.load() == -1,
                  "a command on another thread polls the status port of a controller that stays busy");
    const Stopwatch closing;
    const int closed = nyq.close(channel);
    const uint64_t closeMs = closing.ElapsedMs();
    const int resultAtClose = running.result.load();
    if (thread) {
        thread->Join();
    }
    harness.Check(closed == 1 && resultAtClose == 0,
                  "NYQClosePS2 returns 1 once the command has ended with 0 (%d, %d)", closed, resultAtClose);
    harness.Check(closeMs < kCloseDuringCommandLimitMs, "the close waited %llu ms, less than %llu ms",
                  static_cast<unsigned long long>(closeMs),
                  static_cast<unsigned long long>(kCloseDuringCommandLimitMs));
    harness.Check(standIn.callsAfterClose() == 0, "no call reached TVicHW32.dll after its handle was closed");
    FreeLibrary(ownReference);
    harness.Check(GetModuleHandleA(kHardwareLibrary) == nullptr, "the close unloaded TVicHW32.dll");
    channel = nyq.open();
    harness.Check(channel != nullptr && nyq.close(channel) == 1, "NYQOpenPS2 works again after that close");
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
    char standInPath[platform::win32::kMaxPath] = {};
    char programPath[platform::win32::kMaxPath] = {};
    const bool named =
        standInModule != nullptr &&
        platform::win32::GetModuleFileNameA(standInModule, standInPath, platform::win32::kMaxPath) > 0 &&
        platform::win32::GetModuleFileNameA(nullptr, programPath, platform::win32::kMaxPath) > 0;
    char* programSlash = std::strrchr(programPath, '\\');
    if (programSlash != nullptr) {
        *programSlash = '\0';
    }
    harness.Check(named && LiesIn(standInPath, programPath),
                  "TVicHW32.dll is loaded from the program's folder (%s)", standInPath);
    StandIn standIn;
    const bool found = standInModule != nullptr && FindStandIn(standInModule, &standIn);
    if (harness.Check(found, "the loaded TVicHW32.dll is the project's stand-in")) {
        harness.Check(nyq.open() == nullptr, "a second NYQOpenPS2 while the channel is open gives null");
        CheckCommands(nyq, channel, standIn, imagePath, harness);
    }
    harness.Check(nyq.close(channel) == 1, "NYQClosePS2 closes the channel");
    harness.Check(GetModuleHandleA(kHardwareLibrary) == nullptr, "closing the channel unloads TVicHW32.dll");
    CheckCloseDuringCommand(nyq, harness);
}

void CheckSystemProbe(const char* probe, CheckHarness& harness) {
    const platform::win32::HINSTANCE module = platform::win32::LoadLibraryFromKnownFolders(probe);
    char path[platform::win32::kMaxPath] = {};
    char system[platform::win32::kMaxPath] = {};
    const bool named = module != nullptr &&
                       platform::win32::GetModuleFileNameA(module, path, platform::win32::kMaxPath) > 0 &&
                       platform::win32::GetSystemDirectoryA(system, platform::win32::kMaxPath) > 0;
    harness.Check(named && LiesIn(path, system), "%s is loaded by absolute path from the system folder (%s)",
                  probe, path);
    if (module != nullptr) {
        FreeLibrary(module);
    }
}

// The PS/2 functions of the library linked into this program, whose loading the seam reaches.
Ps2Exports LinkedExports() {
    Ps2Exports nyq;
    nyq.open = &::NYQOpenPS2;
    nyq.close = &::NYQClosePS2;
    nyq.control = &::NYQControlPS2;
    nyq.getVersion = &::NYQGetVersion;
    nyq.calculateLrc = &::NYQCalculateLRC;
    nyq.openReader = &::NYQOpen;
    return nyq;
}

}  // namespace

}  // namespace nyq::wintest

int main(int argc, char** argv) {
    using namespace nyq::wintest;
    const char* expect = nullptr;
    const char* imagePath = nullptr;
    const char* systemProbe = nullptr;
    bool planted = false;
    bool byPath = false;
    bool usage = argc < 4;
    for (int i = 2; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) {
            expect = argv[++i];
            if (std::strcmp(expect, "channel") == 0 && i + 1 < argc) {
                imagePath = argv[++i];
            }
        } else if (std::strcmp(argv[i], "--planted-in-current-directory") == 0) {
            planted = true;
        } else if (std::strcmp(argv[i], "--by-path") == 0) {
            byPath = true;
        } else if (std::strcmp(argv[i], "--system-probe") == 0 && i + 1 < argc) {
            systemProbe = argv[++i];
        } else {
            usage = true;
        }
    }
    const bool channel = expect != nullptr && std::strcmp(expect, "channel") == 0 && imagePath != nullptr;
    const bool none = expect != nullptr && std::strcmp(expect, "none") == 0;
    if (usage || (!channel && !none) || (channel && planted) || (none && systemProbe != nullptr) ||
        (systemProbe != nullptr && !byPath)) {
        std::fprintf(stderr,
                     "usage: %s DLL --expect channel IMAGE [--by-path [--system-probe NAME]]\n"
                     "       %s DLL --expect none [--planted-in-current-directory] [--by-path]\n",
                     argv[0], argv[0]);
        return 2;
    }
    CheckHarness harness;
    const nyq::platform::win32::HINSTANCE module = LoadLibraryA(argv[1]);
    if (!harness.Check(module != nullptr, "LoadLibraryA(\"%s\") loads the DLL", argv[1])) {
        return harness.Finish();
    }
    Ps2Exports nyq;
    if (harness.Check(FindExports(module, &nyq), "the PS/2 exports are found by their plain names")) {
        if (byPath) {
            nyq::platform::win32::PretendLibrarySearchFlagsMissing(true);
            nyq = LinkedExports();
        }
        if (channel) {
            CheckChannel(nyq, imagePath, harness);
        } else {
            CheckNoChannel(nyq, planted, harness);
        }
        if (systemProbe != nullptr) {
            CheckSystemProbe(systemProbe, harness);
        }
    }
    harness.Check(FreeLibrary(module) != 0, "FreeLibrary unloads the DLL");
    return harness.Finish();
}
