// SPDX-License-Identifier: MIT
#include "process_environment.h"
#include "win32_tool_api.h"

namespace nyq::tool {

bool StandardErrorIsTerminal() {
    win32::DWORD mode = 0;
    return win32::GetConsoleMode(win32::GetStdHandle(win32::kStdErrorHandle), &mode) != 0;
}

std::string SystemTextAsUtf8(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    const int length = static_cast<int>(text.size());
    const int wide = win32::MultiByteToWideChar(win32::kCodePageAnsi, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) {
        return text;
    }
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    (void)win32::MultiByteToWideChar(win32::kCodePageAnsi, 0, text.data(), length, &utf16[0], wide);
    const int size =
        win32::WideCharToMultiByte(win32::kCodePageUtf8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return text;
    }
    std::string utf8(static_cast<size_t>(size), '\0');
    (void)win32::WideCharToMultiByte(win32::kCodePageUtf8, 0, utf16.data(), wide, &utf8[0], size, nullptr,
                                     nullptr);
    return utf8;
}

unsigned long ProcessNumber() {
    return win32::GetCurrentProcessId();
}

}  // namespace nyq::tool
