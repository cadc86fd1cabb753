// SPDX-License-Identifier: MIT
#include "process_environment.h"
#include "win32_tool_api.h"

namespace nyq::tool {

bool StandardErrorIsTerminal() {
    win32::DWORD mode = 0;
    return win32::GetConsoleMode(win32::GetStdHandle(win32::kStdErrorHandle), &mode) != 0;
}

unsigned long ProcessNumber() {
    return win32::GetCurrentProcessId();
}

}  // namespace nyq::tool
