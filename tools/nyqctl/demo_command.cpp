// demo: a short tour of the library against whatever reader the options name, best run with --sim.
#include <cstdio>

#include "commands.h"
#include "hex_text.h"

namespace nyq::tool {
namespace {

int RunDemo(ToolContext& context) {
    int major = 0;
    int minor = 0;
    NYQGetVersion(&major, &minor);
    std::printf("NYQLib %d.%d%s\n", major, minor, context.Simulated() ? ", built-in reader emulator" : "");
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
    }
    std::printf("open: reader ready: %s\n", NYQGetStatus(reader) == 1 ? "yes" : "no");

    static const unsigned char kReadConfigWord[] = {0x02, 0x11, 0x00, 0x00, 0x13};
    if (NYQWrite(reader, kReadConfigWord, sizeof kReadConfigWord) != sizeof kReadConfigWord) {
        return context.ReportFailure(reader, "write");
    }
    unsigned char answer[6] = {};
    int got = 0;
    if (NYQRead(reader, answer, sizeof answer, &got) < 1) {
        return context.ReportFailure(reader, "read");
    }
    std::printf("raw exchange: sent %s, received %s\n",
                FormatHexBytes(kReadConfigWord, sizeof kReadConfigWord).c_str(),
                FormatHexBytes(answer, static_cast<size_t>(got)).c_str());
    context.CloseReader();
    std::printf("closed\n");
    return kExitOk;
}

}  // namespace

void AddDemoCommand(CLI::App& app, ToolContext& context) {
    app.add_subcommand("demo", "a short tour of the library (try it with --sim)")->callback([&context] {
        context.exitStatus = RunDemo(context);
    });
}

}  // namespace nyq::tool
