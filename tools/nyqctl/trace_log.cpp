// SPDX-License-Identifier: MIT
#include "trace_log.h"

#include "commands.h"

namespace nyq::tool {

void TraceLog::Line(const std::string& what) {
    std::lock_guard<std::mutex> lock(outMutex);
    std::fprintf(out, "trace +%10.3f ms  %s\n", MsSince(start), what.c_str());
    std::fflush(out);
}

}  // namespace nyq::tool
