// SPDX-License-Identifier: MIT
// The reader options of nyq-sim: how the emulated reader behaves, as the command line gives it, and
// the setup they are read into. The same options serve `run` and `serve`.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "firmware_receiver.h"
#include "reader_emulator.h"

namespace nyq::simtool {

// The options as typed.
struct ReaderChoices {
    std::string configWordFile;
    std::string saveConfigWordFile;
    std::vector<std::string> answers;
    std::vector<std::string> unsolicited;
    std::string cts = "on";
    std::string fault;
    int faultCount = 0;
    std::string download = "hex";
    size_t downloadRecords = 0;
    std::string downloadStart = "9000";
    std::vector<std::string> downloadReplies;
    std::string saveFirmwareFile;
    std::string logFile;
};

// A frame the reader sends of its own accord: an answer frame around `data`, `atMs` after the host
// first raised RTS (serve: after the start), then every `periodMs` (0: once).
struct UnsolicitedFrame {
    uint64_t atMs = 0;
    uint64_t periodMs = 0;
    std::vector<uint8_t> data;
};

enum class CtsMode { kOn, kOff, kFlap };

enum class DownloadFormat { kOff, kHex, kBinary };

// The options read and checked.
struct ReaderSetup {
    bool hasConfigWord = false;
    sim::ReaderEmulator::ConfigWordBytes configWord{};
    std::string saveConfigWordFile;
    std::map<uint8_t, std::vector<uint8_t>> answers;  // by command byte
    std::vector<UnsolicitedFrame> unsolicited;
    CtsMode cts = CtsMode::kOn;
    uint64_t ctsFlapMs = 0;
    sim::Misbehaviour fault;
    int faultCount = 0;  // 0: every answer
    DownloadFormat download = DownloadFormat::kHex;
    size_t downloadRecords = 0;
    uint8_t downloadStartHigh = 0x90;
    uint8_t downloadStartLow = 0x00;
    std::map<size_t, std::vector<sim::Reply>> downloadReplies;
    std::string saveFirmwareFile;
    std::string logFile;
};

// Adds the reader options to `command`, storing what is typed in `choices`.
void AddReaderOptions(CLI::App& command, ReaderChoices& choices);

// False, with the reason in `error`, when an option cannot be read.
bool ReadReaderSetup(const ReaderChoices& choices, ReaderSetup* setup, std::string* error);

}  // namespace nyq::simtool
