// SPDX-License-Identifier: MIT
// nyq-mkfirmware: writes firmware files for trying out downloads: an Intel HEX file that carries the
// firmware marker records at 0100h and 0110h, or a binary image whose records are masked with the
// image mask, both as the library was built with them.
//
//   nyq-mkfirmware hex OUT [--records N] [--bytes B] [--crlf] [--no-markers] [--no-end] [--lower]
//   nyq-mkfirmware bin OUT [--records N] [--length L] [--mask HH]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "firmware_images.h"

namespace {

using nyq::tool::kExitFailed;
using nyq::tool::kExitFileError;
using nyq::tool::kExitOk;
using nyq::tool::kExitUsage;

struct HexChoices {
    std::string path;
    size_t records = 8;
    size_t bytes = 16;
    bool crlf = false;
    bool noMarkers = false;
    bool noEnd = false;
    bool lowerCase = false;
    uint32_t seed = 1;
};

struct BinChoices {
    std::string path;
    size_t records = 8;
    size_t length = 16;
    std::string mask;
    uint32_t seed = 1;
};

int WriteHex(const HexChoices& choices) {
    nyq::sim::HexFirmwareOptions options;
    options.dataRecords = choices.records;
    options.bytesPerRecord = choices.bytes;
    options.crlf = choices.crlf;
    options.markers = !choices.noMarkers;
    options.endRecord = !choices.noEnd;
    options.lowerCase = choices.lowerCase;
    options.seed = choices.seed;
    const std::string text = nyq::sim::MakeHexFirmware(options);
    if (!nyq::sim::WriteFirmwareFile(choices.path, text)) {
        std::fprintf(stderr, "nyq-mkfirmware: cannot write %s\n", choices.path.c_str());
        return kExitFileError;
    }
    std::printf("%s: %zu records, %zu bytes%s\n", choices.path.c_str(), nyq::sim::HexTokens(text).size(),
                text.size(), options.markers ? ", marker records at 0100h and 0110h" : ", no marker records");
    if (choices.bytes > nyq::sim::kMaxHexRecordData) {
        std::printf("note: records of more than %zu data bytes are refused by the library\n",
                    nyq::sim::kMaxHexRecordData);
    }
    return kExitOk;
}

int WriteBin(const BinChoices& choices) {
    nyq::sim::BinaryFirmwareOptions options;
    options.records = choices.records;
    options.recordLength = choices.length;
    options.seed = choices.seed;
    if (!choices.mask.empty()) {
        char* end = nullptr;
        const unsigned long mask = std::strtoul(choices.mask.c_str(), &end, 16);
        if (end == nullptr || *end != '\0' || choices.mask.size() > 2 || mask > 0xFF) {
            std::fprintf(stderr, "nyq-mkfirmware: --mask takes two hexadecimal digits, not \"%s\"\n",
                         choices.mask.c_str());
            return kExitUsage;
        }
        options.mask = static_cast<uint8_t>(mask);
    }
    const std::vector<uint8_t> image = nyq::sim::MakeBinaryFirmware(options);
    if (!nyq::sim::WriteFirmwareFile(choices.path, image)) {
        std::fprintf(stderr, "nyq-mkfirmware: cannot write %s\n", choices.path.c_str());
        return kExitFileError;
    }
    std::printf("%s: %zu records of %zu bytes, %zu bytes, mask %02Xh\n", choices.path.c_str(),
                choices.records, choices.length, image.size(), options.mask);
    return kExitOk;
}

int Run(int argc, char** argv) {
    CLI::App app{"Writes firmware files for the NYQLib firmware downloads"};
    app.require_subcommand(1);
    app.footer(nyq::tool::kExitStatusHelp);
    int status = kExitOk;

    HexChoices hex;
    auto* hexCommand =
        app.add_subcommand("hex", "an Intel HEX file: marker records, data records, end record");
    hexCommand->add_option("OUT", hex.path, "file to write")->required();
    hexCommand->add_option("--records", hex.records, "data records besides the marker and end records")
        ->capture_default_str();
    hexCommand->add_option("--bytes", hex.bytes, "data bytes per record")
        ->capture_default_str()
        ->check(CLI::Range(1, 255));
    hexCommand->add_flag("--crlf", hex.crlf, "CR LF line ends instead of LF");
    hexCommand->add_flag("--no-markers", hex.noMarkers, "leave the marker records out");
    hexCommand->add_flag("--no-end", hex.noEnd, "leave the end-of-file record out");
    hexCommand->add_flag("--lower", hex.lowerCase, "lower-case hexadecimal letters");
    hexCommand->add_option("--seed", hex.seed, "seed of the data bytes")->capture_default_str();
    hexCommand->callback([&] { status = WriteHex(hex); });

    BinChoices bin;
    auto* binCommand = app.add_subcommand("bin", "a binary image of masked records");
    binCommand->add_option("OUT", bin.path, "file to write")->required();
    binCommand->add_option("--records", bin.records, "records")->capture_default_str();
    binCommand->add_option("--length", bin.length, "whole length of each record, length byte included")
        ->capture_default_str()
        ->check(CLI::Range(2, 255));
    binCommand->add_option("--mask", bin.mask,
                           "image mask as two hexadecimal digits (default: the library's)");
    binCommand->add_option("--seed", bin.seed, "seed of the record contents")->capture_default_str();
    binCommand->callback([&] { status = WriteBin(bin); });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return nyq::tool::StatusAfterParseError(app.exit(error));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nyq-mkfirmware: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "nyq-mkfirmware: unexpected failure\n");
    }
    return kExitFailed;
}
