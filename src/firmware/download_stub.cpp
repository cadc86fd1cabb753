// Firmware downloads are not built yet: every request is refused with a general failure.
#include "session/nyq_session.h"

namespace nyq {

bool CNYQ::DownloadHexFirmware(const FirmwareRequest* /*request*/) {
    SetGeneralErrorIfClear();
    return false;
}

bool CNYQ::DownloadBinFirmware(const FirmwareRequest* /*request*/) {
    SetGeneralErrorIfClear();
    return false;
}

}  // namespace nyq
