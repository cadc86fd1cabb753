// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "process_environment.h"

namespace nyq::tool {

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::string SystemTextAsUtf8(const std::string& text) {
    return text;
}

unsigned long ProcessNumber() {
    return static_cast<unsigned long>(getpid());
}

}  // namespace nyq::tool
