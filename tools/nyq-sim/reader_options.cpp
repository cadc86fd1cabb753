// SPDX-License-Identifier: MIT
#include "reader_options.h"

#include <algorithm>
#include <optional>

#include "exact_size_file.h"
#include "frame_log.h"
#include "hex_text.h"
#include "output_file.h"
#include "protocol/command_table.h"

namespace nyq::simtool {
namespace {

std::optional<uint64_t> ReadNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) {
        return std::nullopt;
    }
    return std::stoull(text);
}

// "CODE=HEX": the data field of the answer to NYQControl code CODE.
bool ReadAnswer(const std::string& text, ReaderSetup* setup, std::string* error) {
    const size_t equals = text.find('=');
    const auto code = ReadNumber(text.substr(0, equals));
    const auto data =
        equals == std::string::npos ? std::nullopt : tool::ParseHexBytes(text.substr(equals + 1));
    if (!code || !data) {
        *error = "--answer takes CODE=HEX, such as 0=11223344: " + text;
        return false;
    }
    const protocol::CommandEntry& entry = protocol::LookUpCommand(static_cast<uint32_t>(*code));
    if (*code >= protocol::kCommandCodeCount || entry.request == protocol::RequestKind::kRefused ||
        entry.request == protocol::RequestKind::kFirmware || entry.request == protocol::RequestKind::kReset) {
        *error = "--answer: code " + std::to_string(*code) + " sends no command frame";
        return false;
    }
    setup->answers[entry.commandByte] = *data;
    return true;
}

// "MS[+PERIOD]:HEX".
bool ReadUnsolicited(const std::string& text, ReaderSetup* setup, std::string* error) {
    const size_t colon = text.find(':');
    const std::string when = text.substr(0, colon);
    const size_t plus = when.find('+');
    UnsolicitedFrame frame;
    const auto at = ReadNumber(when.substr(0, plus));
    const auto period =
        plus == std::string::npos ? std::optional<uint64_t>(0) : ReadNumber(when.substr(plus + 1));
    const auto data = colon == std::string::npos ? std::nullopt : tool::ParseHexBytes(text.substr(colon + 1));
    if (!at || !period || !data) {
        *error = "--unsolicited takes MS[+PERIOD]:HEX, such as 2000+1000:0102: " + text;
        return false;
    }
    frame.atMs = *at;
    frame.periodMs = *period;
    frame.data = *data;
    setup->unsolicited.push_back(frame);
    return true;
}

bool ReadCts(const std::string& text, ReaderSetup* setup, std::string* error) {
    if (text == "on") {
        setup->cts = CtsMode::kOn;
        return true;
    }
    if (text == "off") {
        setup->cts = CtsMode::kOff;
        return true;
    }
    const auto flap = text.rfind("flap:", 0) == 0 ? ReadNumber(text.substr(5)) : std::nullopt;
    if (!flap || *flap == 0) {
        *error = "--cts takes on, off or flap:MS: " + text;
        return false;
    }
    setup->cts = CtsMode::kFlap;
    setup->ctsFlapMs = *flap;
    return true;
}

// "KIND[:N]".
bool ReadFault(const std::string& text, ReaderSetup* setup, std::string* error) {
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const auto argument =
        colon == std::string::npos ? std::optional<uint64_t>(0) : ReadNumber(text.substr(colon + 1));
    using sim::Fault;
    static const std::map<std::string, Fault> kKinds = {{"silent", Fault::kSilent},
                                                        {"wrong-lrc", Fault::kWrongLrc},
                                                        {"wrong-start", Fault::kWrongStart},
                                                        {"wrong-length", Fault::kWrongLengthField},
                                                        {"short", Fault::kShort},
                                                        {"late", Fault::kLate},
                                                        {"split", Fault::kSplit}};
    const auto found = kKinds.find(kind);
    if (found == kKinds.end() || !argument || (found->second == Fault::kLate && *argument == 0)) {
        *error =
            "--fault takes silent, wrong-lrc, wrong-start, wrong-length, short[:N], late:MS or split[:N]: " +
            text;
        return false;
    }
    setup->fault.fault = found->second;
    if (found->second == Fault::kLate) {
        setup->fault.delayUs = *argument * 1000;
    } else {
        setup->fault.bytes = static_cast<size_t>(*argument);
    }
    return true;
}

std::optional<sim::Reply> ReadReply(const std::string& name) {
    using sim::Reply;
    for (const Reply reply : {Reply::kTaken, Reply::kRestart15, Reply::kRestart16, Reply::kWrongLrc,
                              Reply::kOtherStatus, Reply::kShort}) {
        if (name == ReplyName(reply)) {
            return reply;
        }
    }
    return std::nullopt;
}

// "ORDINAL:REPLY[,REPLY...]", or "ORDINAL:none" for no acknowledgement at all.
bool ReadDownloadReply(const std::string& text, ReaderSetup* setup, std::string* error) {
    const size_t colon = text.find(':');
    const auto ordinal = ReadNumber(text.substr(0, colon));
    std::vector<sim::Reply> replies;
    bool readable = ordinal.has_value() && *ordinal > 0 && colon != std::string::npos;
    const std::string list = readable ? text.substr(colon + 1) : std::string();
    if (readable && list != "none") {
        size_t start = 0;
        while (readable && start <= list.size()) {
            const size_t comma = list.find(',', start);
            const auto reply = ReadReply(list.substr(start, comma - start));
            readable = reply.has_value();
            if (readable) {
                replies.push_back(*reply);
            }
            start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        }
    }
    if (!readable) {
        *error =
            "--download-reply takes ORDINAL:REPLY[,REPLY...] with replies taken, restart15, restart16, "
            "wrong-lrc, other, short, or ORDINAL:none: " +
            text;
        return false;
    }
    setup->downloadReplies[static_cast<size_t>(*ordinal)] = replies;
    return true;
}

// Read as the library reads its firmware files, so that a FIFO, a device or a huge file is refused at once.
bool ReadConfigWord(const std::string& path, ReaderSetup* setup, std::string* error) {
    std::vector<uint8_t> word;
    std::string problem;
    if (tool::ReadExactSizeFile(path, setup->configWord.size(), &word, &problem) !=
        tool::ExactSizeRead::kRead) {
        *error = "--config-word: " + path + " " + problem;
        return false;
    }
    std::copy(word.begin(), word.end(), setup->configWord.begin());
    setup->hasConfigWord = true;
    return true;
}

}  // namespace

void AddReaderOptions(CLI::App& command, ReaderChoices& choices) {
    command.add_option("--config-word", choices.configWordFile,
                       "the stored configuration word: a 128-byte binary file (as `nyqctl config get` "
                       "writes it); default bytes 00h, 01h, ... 7Fh");
    command.add_option("--save-config-word", choices.saveConfigWordFile,
                       "writes the configuration word to FILE (a regular file, made if missing) at the start "
                       "and whenever the host stores a new one");
    command.add_option("--answer", choices.answers,
                       "CODE=HEX: the data field of the answer to NYQControl code CODE, such as 0=11223344 "
                       "or 5=9000 (repeatable); unset codes answer 90h 00h (6-byte answers), bytes counting "
                       "up from the command byte (other fixed answers), or the request's data");
    command.add_option("--unsolicited", choices.unsolicited,
                       "MS[+PERIOD]:HEX: an answer frame around HEX that the reader sends of its own accord "
                       "MS ms after the host raised RTS, and every PERIOD ms after that, as when a card is "
                       "presented (repeatable)");
    command
        .add_option("--cts", choices.cts,
                    "on (ready: CTS follows RTS), off (never ready), or flap:MS (ready and not ready by "
                    "turns every MS ms)")
        ->capture_default_str();
    command.add_option("--fault", choices.fault,
                       "every answer goes wrong: silent, wrong-lrc, wrong-start (03h for STX), wrong-length "
                       "(the length field one too high), short[:N] (only N bytes, default all but the "
                       "last), late:MS, split[:N] (N bytes, the rest 1 s later); a download's answers are "
                       "set by --download-start and --download-reply");
    command.add_option("--fault-count", choices.faultCount,
                       "only the next N answers go wrong as --fault says (default 0: all of them)");
    command
        .add_option("--download", choices.download,
                    "firmware download mode: hex, bin (binary image records) or off (the start command "
                    "is refused with 97h 15h)")
        ->capture_default_str();
    command.add_option("--download-records", choices.downloadRecords,
                       "the reader leaves download mode after N records (default: a HEX download at its "
                       "end-of-file record; a binary one only when the host resets the reader)");
    command
        .add_option("--download-start", choices.downloadStart,
                    "the status answering the start command, four hex digits; anything but 9000 refuses "
                    "the download")
        ->capture_default_str();
    command.add_option("--download-reply", choices.downloadReplies,
                       "ORDINAL:REPLY[,REPLY...]: what answers the ORDINALth record of a download (counting "
                       "resends): taken, restart15, restart16 (start over), wrong-lrc, other (a status that "
                       "acknowledges nothing), short, or none (no answer) (repeatable)");
    command.add_option("--save-firmware", choices.saveFirmwareFile,
                       "when a download ends, writes the records received since its last restart to FILE (a "
                       "regular file, made if missing), back to back");
    command.add_option("--log", choices.logFile,
                       "appends one JSON object per line to FILE (a regular file, made if missing) for every "
                       "frame the reader receives");
}

namespace {

// Every file the reader writes is checked before it starts: a FIFO or a device is refused at once,
// rather than waited on when the first word or image comes.
bool CheckOutputFiles(const ReaderChoices& choices, std::string* error) {
    const struct {
        const char* option;
        const std::string& path;
    } outputs[] = {{"--save-config-word", choices.saveConfigWordFile},
                   {"--save-firmware", choices.saveFirmwareFile},
                   {"--log", choices.logFile}};
    for (const auto& output : outputs) {
        const std::string problem = output.path.empty() ? "" : tool::OutputPathProblem(output.path);
        if (!problem.empty()) {
            *error = std::string(output.option) + ": " + output.path + " " + problem;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadReaderSetup(const ReaderChoices& choices, ReaderSetup* setup, std::string* error) {
    *setup = ReaderSetup{};
    if (!CheckOutputFiles(choices, error)) {
        return false;
    }
    setup->saveConfigWordFile = choices.saveConfigWordFile;
    setup->saveFirmwareFile = choices.saveFirmwareFile;
    setup->logFile = choices.logFile;
    setup->faultCount = choices.faultCount;
    setup->downloadRecords = choices.downloadRecords;
    if (!choices.configWordFile.empty() && !ReadConfigWord(choices.configWordFile, setup, error)) {
        return false;
    }
    for (const std::string& answer : choices.answers) {
        if (!ReadAnswer(answer, setup, error)) {
            return false;
        }
    }
    for (const std::string& frame : choices.unsolicited) {
        if (!ReadUnsolicited(frame, setup, error)) {
            return false;
        }
    }
    if (!ReadCts(choices.cts, setup, error) ||
        (!choices.fault.empty() && !ReadFault(choices.fault, setup, error))) {
        return false;
    }
    if (choices.faultCount < 0) {
        *error = "--fault-count is 0 or more";
        return false;
    }
    static const std::map<std::string, DownloadFormat> kFormats = {
        {"off", DownloadFormat::kOff}, {"hex", DownloadFormat::kHex}, {"bin", DownloadFormat::kBinary}};
    const auto format = kFormats.find(choices.download);
    const auto start = tool::ParseHexBytes(choices.downloadStart);
    if (format == kFormats.end() || !start || start->size() != 2) {
        *error = "--download takes hex, bin or off, --download-start four hex digits";
        return false;
    }
    setup->download = format->second;
    setup->downloadStartHigh = (*start)[0];
    setup->downloadStartLow = (*start)[1];
    for (const std::string& reply : choices.downloadReplies) {
        if (!ReadDownloadReply(reply, setup, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace nyq::simtool
