// SPDX-License-Identifier: MIT
// The errno convention of Platform::SystemError, which every backend but Win32's keeps.
#include <cerrno>

#include "platform/platform.h"

namespace nyq::platform {

int Platform::SystemError() {
    return errno;
}

void Platform::SetSystemError(int code) {
    errno = code;
}

int Platform::SystemErrorFor(OpenCause cause) {
    switch (cause) {
        case OpenCause::kUnknownName:
        case OpenCause::kBadSettings:
            return EINVAL;
        case OpenCause::kNoMemory:
            return ENOMEM;
        case OpenCause::kNoSerialLine:
            return ENOTTY;
    }
    return EINVAL;
}

}  // namespace nyq::platform
