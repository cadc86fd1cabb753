// The commands that need no knowledge of frames: the version, the error codes, readiness, and raw
// bytes in and out.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "error_names.h"
#include "hex_text.h"
#include "protocol/frame.h"

namespace nyq::tool {
namespace {

// A read need not ask for more than the longest answer the reader sends.
constexpr int kLongestRead = static_cast<int>(protocol::kMaxAnswerSize);

int ShowVersion() {
    int major = 0;
    int minor = 0;
    NYQGetVersion(&major, &minor);
    std::printf("NYQLib %d.%d\n", major, minor);
    return kExitOk;
}

int ListErrors() {
    for (int code = 0; code <= kLastErrorCode; ++code) {
        std::printf("%2d  %-22s %s\n", code, ErrorName(code).c_str(), ErrorMeaning(code).c_str());
    }
    return kExitOk;
}

int ShowStatus(ToolContext& context) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    const int ready = NYQGetStatus(reader);
    const int code = NYQGetLastError(reader);
    std::printf("ready: %s\nerror code: %d %s\n", ready == 1 ? "yes" : "no", code, ErrorName(code).c_str());
    return ready == 1 ? kExitOk : kExitFailed;
}

// Reads up to `length` bytes and prints them; a read that times out with fewer is no failure.
int ReadAndPrint(ToolContext& context, NYQHandle reader, int length) {
    std::vector<unsigned char> buffer(static_cast<size_t>(length));
    int got = 0;
    if (NYQRead(reader, buffer.data(), length, &got) < 1) {
        return context.ReportFailure(reader, "read");
    }
    std::printf("read %d byte%s: %s\n", got, got == 1 ? "" : "s",
                FormatHexBytes(buffer.data(), static_cast<size_t>(got)).c_str());
    return kExitOk;
}

int WriteBytes(ToolContext& context, const std::string& hex, int readLength) {
    const auto bytes = ParseHexBytes(hex);
    if (!bytes || bytes->empty()) {
        std::fprintf(stderr, "nyqctl: \"%s\" is not a sequence of hexadecimal bytes\n", hex.c_str());
        return kExitUsage;
    }
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    const int written = NYQWrite(reader, bytes->data(), static_cast<int>(bytes->size()));
    std::printf("wrote %d of %zu bytes\n", written, bytes->size());
    if (written != static_cast<int>(bytes->size())) {
        return context.ReportFailure(reader, "write");
    }
    return readLength > 0 ? ReadAndPrint(context, reader, readLength) : kExitOk;
}

int ReadBytes(ToolContext& context, int length) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    return ReadAndPrint(context, reader, length);
}

}  // namespace

void AddBasicCommands(CLI::App& app, ToolContext& context) {
    app.add_subcommand("version", "show the library's version")->callback([&context] {
        context.exitStatus = ShowVersion();
    });
    app.add_subcommand("errors", "list the error codes and their meanings")->callback([&context] {
        context.exitStatus = ListErrors();
    });
    app.add_subcommand("status", "open the port and show whether the reader is ready")->callback([&context] {
        context.exitStatus = ShowStatus(context);
    });

    struct WriteOptions {
        std::string hex;
        int readLength = 0;
    };
    auto writeOptions = std::make_shared<WriteOptions>();
    auto* write = app.add_subcommand("write", "write raw bytes to the reader, then optionally read");
    write->add_option("BYTES", writeOptions->hex, "bytes in hexadecimal, e.g. \"02 11 00 00 13\"")
        ->required();
    write->add_option("--read", writeOptions->readLength, "then read up to this many bytes")
        ->check(CLI::Range(0, kLongestRead));
    write->callback([&context, writeOptions] {
        context.exitStatus = WriteBytes(context, writeOptions->hex, writeOptions->readLength);
    });

    auto readLength = std::make_shared<int>(0);
    auto* read = app.add_subcommand("read", "read up to COUNT raw bytes from the reader");
    read->add_option("COUNT", *readLength, "bytes to read")->required()->check(CLI::Range(1, kLongestRead));
    read->callback([&context, readLength] { context.exitStatus = ReadBytes(context, *readLength); });
}

}  // namespace nyq::tool
