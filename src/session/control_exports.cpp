// SPDX-License-Identifier: MIT
// NYQControl: checks its handle and runs the command on the session's reader link: the firmware download
// (code 17) in firmware/, every other command in protocol/.
#include "NYQLib.h"
#include "firmware/firmware_request_download.h"
#include "protocol/command_exchange.h"
#include "protocol/command_table.h"
#include "protocol/control.h"
#include "session/session_reference.h"

extern "C" {

int NYQ_API NYQControl(NYQHandle reader, unsigned int commandCode, unsigned char* input,
                       unsigned char* output) {
    const nyq::SessionReference call(reader);
    nyq::CNYQ* session = call.Get();
    if (session == nullptr) {
        return 0;
    }
    nyq::protocol::ReaderLink& link = session->Link();
    if (commandCode == nyq::protocol::kFirmwareDownloadCode) {
        // Not tied to CTS; it leaves the code as it found it or as it recorded it itself.
        const auto* request = reinterpret_cast<const FirmwareRequest*>(input);
        return nyq::protocol::WithCommandLock(link,
                                              [&] { return nyq::firmware::DownloadFirmware(link, request); })
                   ? 1
                   : 0;
    }
    return nyq::protocol::RunControl(link, commandCode, input, output) ? 1 : 0;
}

}  // extern "C"
