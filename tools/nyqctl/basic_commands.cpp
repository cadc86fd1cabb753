// SPDX-License-Identifier: MIT
// The commands that need no knowledge of frames: the version, the error codes, readiness, and raw
// bytes in and out.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "error_names.h"
#include "hex_text.h"
#include "port_inventory.h"
#include "protocol/frame.h"

namespace nyq::tool {
namespace {

// A read need not ask for more than the longest answer the reader sends.
constexpr int kLongestRead = static_cast<int>(protocol::kMaxAnswerSize);

JsonRecord ErrorRecord(int code) {
    JsonRecord error;
    error.Set("code", code).Set("name", ErrorName(code)).Set("meaning", ErrorMeaning(code));
    return error;
}

int ShowVersion(ToolContext& context) {
    int major = 0;
    int minor = 0;
    NYQGetVersion(&major, &minor);
    JsonRecord record;
    record.Set("major", major).Set("minor", minor);
    context.Emit(record, Format("NYQLib %d.%d\n", major, minor));
    return kExitOk;
}

int ListErrors(ToolContext& context) {
    std::string text;
    std::vector<JsonRecord> errors;
    for (int code = 0; code <= kLastErrorCode; ++code) {
        text += Format("%2d  %-22s %s\n", code, ErrorName(code).c_str(), ErrorMeaning(code).c_str());
        errors.push_back(ErrorRecord(code));
    }
    JsonRecord record;
    record.Set("errors", errors);
    context.Emit(record, text);
    return kExitOk;
}

int ShowStatus(ToolContext& context) {
    // The console's lines say nothing of a reader (a virtual machine's UART reports CTS high with
    // nothing attached), and opening it would put the kernel's own output into raw mode.
    const std::string console = context.Simulated() ? std::string() : SystemConsoleNote(context.PortName());
    if (!console.empty()) {
        JsonRecord record;
        record.Set("ok", false).Set("ready", false).Set("console", true).Set("exit", kExitFailed);
        record.Set("message", console);
        context.Emit(record, Format("ready: not known, the port is not opened: %s\n", console.c_str()));
        return kExitFailed;
    }
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    const int ready = NYQGetStatus(reader);
    const int code = NYQGetLastError(reader);
    JsonRecord record;
    record.Set("ok", ready == 1).Set("ready", ready == 1).Set("error", ErrorRecord(code));
    if (ready != 1) {
        record.Set("exit", kExitFailed);
    }
    context.Emit(record, Format("ready: %s\nerror code: %d %s\n", ready == 1 ? "yes" : "no", code,
                                ErrorName(code).c_str()));
    return ready == 1 ? kExitOk : kExitFailed;
}

// Reads up to `length` bytes and prints them; a read that times out with fewer is no failure.
int ReadAndPrint(ToolContext& context, NYQHandle reader, int length, JsonRecord record, std::string text) {
    std::vector<unsigned char> buffer(static_cast<size_t>(length));
    int got = 0;
    const auto start = std::chrono::steady_clock::now();
    if (NYQRead(reader, buffer.data(), length, &got) < 1) {
        context.Say(text);
        return context.ReportFailure(reader, "read");
    }
    record.Set("data", HexDigits(buffer.data(), static_cast<size_t>(got))).Set("read_ms", MsSince(start));
    text += Format("read %d byte%s: %s\n", got, got == 1 ? "" : "s",
                   FormatHexBytes(buffer.data(), static_cast<size_t>(got)).c_str());
    context.Emit(record, text);
    return kExitOk;
}

int WriteBytes(ToolContext& context, const std::string& hex, int readLength) {
    const auto bytes = ParseHexBytes(hex);
    if (!bytes || bytes->empty()) {
        return context.ReportProblem(kExitUsage, "\"" + hex + "\" is not a sequence of hexadecimal bytes");
    }
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    const int written = NYQWrite(reader, bytes->data(), static_cast<int>(bytes->size()));
    const std::string text = Format("wrote %d of %zu bytes\n", written, bytes->size());
    if (written != static_cast<int>(bytes->size())) {
        context.Say(text);
        return context.ReportFailure(reader, "write");
    }
    JsonRecord record;
    record.Set("written", written);
    if (readLength > 0) {
        return ReadAndPrint(context, reader, readLength, record, text);
    }
    context.Emit(record, text);
    return kExitOk;
}

int ReadBytes(ToolContext& context, int length) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    return ReadAndPrint(context, reader, length, JsonRecord(), "");
}

}  // namespace

void AddBasicCommands(CLI::App& app, ToolContext& context) {
    app.add_subcommand("version", "show the library's version")->callback([&context] {
        context.exitStatus = ShowVersion(context);
    });
    app.add_subcommand("errors", "list the error codes and their meanings")->callback([&context] {
        context.exitStatus = ListErrors(context);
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
