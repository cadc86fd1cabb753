// SPDX-License-Identifier: MIT
// control CODE [HEX-INPUT]: one numbered command through NYQControl, its answer's data printed in
// hexadecimal.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "hex_text.h"
#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::tool {
namespace {

// Room for the largest request block and the largest answer (length field and data), so that the
// library never reads or writes past what the tool owns whatever the user typed.
constexpr size_t kInputCapacity = 2 + protocol::kMaxDataLength;
constexpr size_t kOutputCapacity = 2 + protocol::kMaxDataLength;

// A command code in decimal or, with 0x, in hexadecimal; any 32-bit value. A leading zero does not make
// the code octal: "010" is code 10, as a user who writes codes in decimal means it.
std::optional<uint32_t> ParseCode(const std::string& text) {
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hexadecimal ? text.substr(2) : text;
    if (digits.empty() || std::isxdigit(static_cast<unsigned char>(digits[0])) == 0) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, hexadecimal ? 16 : 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A data block must carry as many bytes as its length field says.
bool BlockIsComplete(const std::vector<uint8_t>& input) {
    if (input.size() < 2) {
        return false;
    }
    const size_t length = protocol::LengthField(input.data());
    return input.size() == length + 2;
}

// The bytes of a successful answer that the library put in the output buffer.
size_t AnswerDataLength(const protocol::CommandEntry& entry, const std::vector<uint8_t>& output) {
    switch (entry.request) {
        case protocol::RequestKind::kNone:
        case protocol::RequestKind::kOneByte:
        case protocol::RequestKind::kBlock:
            if (entry.answerLength == protocol::kVariableAnswer) {
                return 2 + protocol::LengthField(output.data());
            }
            return entry.answerLength - protocol::kAnswerHeaderSize - protocol::kLrcSize;
        case protocol::RequestKind::kFirmware:
        case protocol::RequestKind::kReset:
        case protocol::RequestKind::kRefused:
            break;
    }
    return 0;
}

struct ControlOptions {
    std::string code;
    std::string hexInput;
    bool hasInput = false;
};

int RunControl(ToolContext& context, const ControlOptions& options) {
    const std::optional<uint32_t> code = ParseCode(options.code);
    if (!code) {
        return context.ReportProblem(kExitUsage, "\"" + options.code + "\" is not a command code");
    }
    if (*code == protocol::kFirmwareDownloadCode) {
        return context.ReportProblem(kExitUsage, "code 17 takes a firmware file: use the firmware command");
    }
    const protocol::CommandEntry& entry = protocol::LookUpCommand(*code);
    std::vector<uint8_t> input;
    if (options.hasInput) {
        const auto bytes = ParseHexBytes(options.hexInput);
        if (!bytes || bytes->size() > kInputCapacity) {
            return context.ReportProblem(
                kExitUsage, "\"" + options.hexInput + "\" is not a sequence of hexadecimal bytes");
        }
        if (entry.request == protocol::RequestKind::kBlock && !BlockIsComplete(*bytes)) {
            return context.ReportProblem(kExitUsage,
                                         Format("code %u takes a data block: a 2-byte length, high "
                                                "byte first, then that many bytes",
                                                *code));
        }
        input = *bytes;
    }
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    // Without HEX-INPUT the library sees no input at all and judges that itself.
    if (options.hasInput) {
        input.resize(kInputCapacity, 0);
    }
    std::vector<uint8_t> output(kOutputCapacity, 0);
    const auto start = std::chrono::steady_clock::now();
    if (NYQControl(reader, *code, options.hasInput ? input.data() : nullptr, output.data()) != 1) {
        return context.ReportFailure(reader, "control " + std::to_string(*code));
    }
    JsonRecord record;
    record.Set("code", *code).Set("ms", MsSince(start));
    if (entry.request == protocol::RequestKind::kReset) {
        context.Emit(record.Set("reset", true), "reader reset\n");
        return kExitOk;
    }
    const size_t length = AnswerDataLength(entry, output);
    record.Set("data", HexDigits(output.data(), length));
    context.Emit(record, Format("answer (%zu byte%s): %s\n", length, length == 1 ? "" : "s",
                                FormatHexBytes(output.data(), length).c_str()));
    return kExitOk;
}

}  // namespace

void AddControlCommand(CLI::App& app, ToolContext& context) {
    auto options = std::make_shared<ControlOptions>();
    auto* control = app.add_subcommand("control",
                                       "send the reader a numbered command (NYQControl) and "
                                       "print the answer's data");
    control->add_option("CODE", options->code, "command code, 0 to 27 (decimal, or hexadecimal with 0x)")
        ->required();
    control
        ->add_option("HEX-INPUT", options->hexInput,
                     "request data in hexadecimal: one byte for a mode, or a data block (2-byte length, "
                     "high byte first, then the data)")
        ->each([options](const std::string&) { options->hasInput = true; });
    control->callback([&context, options] { context.exitStatus = RunControl(context, *options); });

    app.add_subcommand("reset", "reset the reader: RTS low for 50 ms, then 1.5 s to settle (control 27)")
        ->callback([&context] {
            ControlOptions reset;
            reset.code = std::to_string(protocol::kResetCode);
            context.exitStatus = RunControl(context, reset);
        });
}

}  // namespace nyq::tool
