// NYQControl: checks its handle and runs the command on the session.
#include "NYQLib.h"
#include "protocol/control.h"
#include "session/reader_open.h"

extern "C" {

int NYQ_API NYQControl(NYQHandle reader, unsigned int commandCode, unsigned char* input,
                       unsigned char* output) {
    nyq::CNYQ* session = nyq::FromHandle(reader);
    if (session == nullptr) {
        return 0;
    }
    return nyq::protocol::RunControl(*session, commandCode, input, output) ? 1 : 0;
}

}  // extern "C"
