// SPDX-License-Identifier: MIT
#include "trace_platform.h"

#include <utility>
#include <vector>

#include "commands.h"
#include "hex_text.h"
#include "platform/mode_definition.h"
#include "protocol/frame.h"

namespace nyq::tool {
namespace {

// The bytes of one direction since the last frame ended, kept until they form a frame.
class FrameCollector {
  public:
    explicit FrameCollector(bool fromHost) : fromHost(fromHost) {}

    // Adds bytes and returns the descriptions of the frames they complete.
    std::vector<std::string> Add(const unsigned char* data, size_t length) {
        bytes.insert(bytes.end(), data, data + length);
        std::vector<std::string> frames;
        while (!bytes.empty()) {
            if (bytes[0] != protocol::kStx) {
                // No frame starts here (a HEX record of a download, or stray bytes): nothing to decode.
                bytes.clear();
                break;
            }
            size_t consumed = 0;
            std::string frame = DescribeFrame(bytes.data(), bytes.size(), fromHost, &consumed);
            if (frame.empty()) {
                break;
            }
            frames.push_back(std::move(frame));
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
        return frames;
    }
    void Clear() { bytes.clear(); }

  private:
    bool fromHost;
    std::vector<unsigned char> bytes;
};

class TracedDevice final : public platform::SerialDevice {
  public:
    TracedDevice(std::unique_ptr<platform::SerialDevice> device, TracePlatform& trace, std::string name)
        : device(std::move(device)), trace(trace), name(std::move(name)) {}
    ~TracedDevice() override { trace.Line("close " + name); }

    bool SetupQueues(uint32_t receiveQueue, uint32_t transmitQueue) override {
        return device->SetupQueues(receiveQueue, transmitQueue);
    }
    bool ApplyLineSettings(const platform::LineSettings& settings) override {
        const bool done = device->ApplyLineSettings(settings);
        char definition[platform::kModeDefinitionSize];
        const bool named = platform::FormatModeDefinition(settings, definition);
        trace.Line(Format("line %s%s", named ? definition : "(unnamed settings)", done ? "" : ": refused"));
        return done;
    }
    bool SetTimeouts(const platform::CommTimeouts& timeouts) override {
        return device->SetTimeouts(timeouts);
    }
    bool GetTimeouts(platform::CommTimeouts* timeouts) override { return device->GetTimeouts(timeouts); }
    bool Purge(uint32_t flags) override {
        if ((flags & platform::kPurgeRxClear) != 0) {
            fromReader.Clear();
        }
        return device->Purge(flags);
    }
    bool EscapeFunction(platform::LineFunction function) override {
        const bool done = device->EscapeFunction(function);
        trace.Line(std::string(LineChange(function)) + (done ? "" : ": refused by the device"));
        return done;
    }
    bool GetModemStatus(uint32_t* status) override {
        const bool done = device->GetModemStatus(status);
        const int cts = done && status != nullptr ? ((*status & platform::kModemCtsOn) != 0 ? 1 : 0) : -1;
        if (cts != lastCts) {
            lastCts = cts;
            trace.Line(cts < 0 ? "modem status: not readable" : (cts == 1 ? "CTS on" : "CTS off"));
        }
        return done;
    }
    bool Read(void* buffer, uint32_t length, uint32_t* transferred) override {
        uint32_t count = 0;
        const bool done = device->Read(buffer, length, &count);
        if (transferred != nullptr) {
            *transferred = count;
        }
        // A one-byte read that finds nothing is the watcher listening: not worth a line each time.
        if (count > 0 || length > 1) {
            const auto* bytes = static_cast<const unsigned char*>(buffer);
            Transfer("read ", bytes, count, length, fromReader);
        }
        return done;
    }
    bool Write(const void* data, uint32_t length, uint32_t* transferred) override {
        uint32_t count = 0;
        const bool done = device->Write(data, length, &count);
        if (transferred != nullptr) {
            *transferred = count;
        }
        fromHost.Clear();
        Transfer("write", static_cast<const unsigned char*>(data), count, length, fromHost);
        return done;
    }

  private:
    static const char* LineChange(platform::LineFunction function) {
        switch (function) {
            case platform::LineFunction::kSetRts:
                return "RTS on";
            case platform::LineFunction::kClearRts:
                return "RTS off";
            case platform::LineFunction::kSetDtr:
                return "DTR on";
            case platform::LineFunction::kClearDtr:
                return "DTR off";
        }
        return "line change";
    }

    void Transfer(const char* what, const unsigned char* bytes, uint32_t count, uint32_t asked,
                  FrameCollector& collector) {
        std::string line = Format("%s %u", what, count);
        if (count != asked) {
            line += Format(" of %u", asked);
        }
        line += count == 1 ? " byte" : " bytes";
        if (count > 0 && bytes != nullptr) {
            line += ": " + FormatHexBytes(bytes, count);
        } else if (count < asked) {
            line += " (timed out)";
        }
        trace.Line(line);
        if (count > 0 && bytes != nullptr) {
            for (const std::string& frame : collector.Add(bytes, count)) {
                trace.Line("  = " + frame);
            }
        }
    }

    std::unique_ptr<platform::SerialDevice> device;
    TracePlatform& trace;
    std::string name;
    FrameCollector fromHost{true};
    FrameCollector fromReader{false};
    int lastCts = -2;  // no status read yet
};

}  // namespace

std::string DescribeFrame(const unsigned char* bytes, size_t length, bool fromHost, size_t* consumed) {
    const size_t header = fromHost ? protocol::kCommandHeaderSize : protocol::kAnswerHeaderSize;
    if (length < header || bytes[0] != protocol::kStx) {
        return {};
    }
    const size_t dataLength = protocol::LengthField(bytes + header - 2);
    const size_t frameLength = header + dataLength + protocol::kLrcSize;
    if (length < frameLength) {
        return {};
    }
    *consumed = frameLength;
    const bool lrcValid = NYQCheckDataValidity(bytes, static_cast<int>(frameLength)) == 1;
    std::string text = fromHost ? Format("command %02Xh, ", bytes[1]) : std::string("answer, ");
    text +=
        Format("%zu data byte%s, LRC %s", dataLength, dataLength == 1 ? "" : "s", lrcValid ? "ok" : "WRONG");
    return text;
}

TracePlatform::TracePlatform(platform::Platform& below, TraceLog& log) : below(below), log(log) {}

std::unique_ptr<platform::SerialDevice> TracePlatform::OpenSerial(int portNumber) {
    return Traced(below.OpenSerial(portNumber), "COM" + std::to_string(portNumber));
}

std::unique_ptr<platform::SerialDevice> TracePlatform::OpenSerialPath(const std::string& path) {
    return Traced(below.OpenSerialPath(path), path);
}

std::unique_ptr<platform::SerialDevice> TracePlatform::Traced(std::unique_ptr<platform::SerialDevice> device,
                                                              const std::string& name) {
    if (!device) {
        Line("open " + name + ": the device cannot be opened");
        return nullptr;
    }
    Line("open " + name);
    return std::make_unique<TracedDevice>(std::move(device), *this, name);
}

}  // namespace nyq::tool
